#pragma once

// What a host imports the test plugin loader by, so that the platform loads
// the loader, and so its plugins, before the host's main runs.

#ifdef ASI_LOADER_BUILD
#define ASI_LOADER_API __declspec(dllexport)
#else
#define ASI_LOADER_API __declspec(dllimport)
#endif

// The number of *.asi files the loader loaded, each counted once.
extern "C" ASI_LOADER_API int asi_loader_plugins_loaded();
