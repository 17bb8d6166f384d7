#include "check/words/running_lines.h"

#include "check/platform/error_codes.h"
#include "check/platform/printable.h"
#include "check/program/program_file.h"
#include "check/words/report_texts.h"
#include "check/words/text_format.h"

namespace check {
namespace {

std::wstring refusal_line(const ProcessFacts& process) {
    switch (process.refusal) {
        case ReadRefusal::as_administrator:
            return texts::kRefusedAsAdministrator;
        case ReadRefusal::guarded:
            return texts::kRefusedGuarded;
        case ReadRefusal::platform_error:
            break;
    }
    return fill(texts::kRefusedMessage, {{L"message", platform_message(process.error)}});
}

std::wstring site_line(const ProcessSite& site) {
    std::wstring state;
    switch (site.state) {
        case SiteInProcess::outside_image:
            state = fill(texts::kOutsideMainImage,
                         {{L"base", hex32(site.image_base)}, {L"end", hex32(site.image_end)}});
            break;
        case SiteInProcess::unreadable:
            state = texts::kSiteUnreadable;
            break;
        case SiteInProcess::read:
            state =
                fill(texts::kSiteHolds, {{L"bytes", bytes_text(site.bytes, site.width)},
                                         {L"patched", site.patched ? texts::kPatched : texts::kNotPatched}});
            break;
    }
    return fill(texts::kProcessSite, {{L"site", hex32(site.address)}, {L"state", state}});
}

void add_body(const ProcessFacts& process, std::vector<std::wstring>& lines) {
    for (const std::wstring& path : process.plugins) {
        lines.push_back(fill(texts::kPluginLoaded, {{L"copy", printable(path)}}));
    }
    if (process.plugins.empty() && !process.later_loader.empty()) {
        lines.push_back(fill(texts::kPluginNotLoadedYet, {{L"loader", printable(process.later_loader)}}));
    } else if (process.plugins.empty()) {
        lines.emplace_back(texts::kPluginNotLoaded);
    }
    for (const ProcessLoader& loader : process.loaders) {
        if (loader.name == process.elsewhere_loader) {
            lines.push_back(
                fill(texts::kLoaderStartedElsewhere,
                     {{L"loader", printable(loader.name)}, {L"folder", printable(process.working_folder)}}));
            continue;
        }
        const wchar_t* text = loader.state == LoaderInProcess::loaded_here    ? texts::kLoaderLoadedHere
                              : loader.state == LoaderInProcess::another_file ? texts::kLoaderAnotherFile
                                                                              : texts::kLoaderNotLoaded;
        lines.push_back(fill(text, {{L"loader", printable(loader.name)}}));
    }
    if (process.loaders.empty()) {
        lines.emplace_back(texts::kNoLoaderHere);
    }
    for (const ProcessSite& site : process.sites) {
        lines.push_back(site_line(site));
    }
}

}  // namespace

std::vector<std::wstring> running_lines(const RunningReport& report) {
    std::vector<std::wstring> lines;
    for (const ProcessFacts& process : report.processes) {
        lines.push_back(fill(texts::kProcessHeading,
                             {{L"program", printable(process.shown)}, {L"id", decimal(process.id)}}));
        switch (process.reading) {
            case ProcessReading::whole:
                add_body(process, lines);
                break;
            case ProcessReading::ended:
                lines.emplace_back(texts::kEnded);
                break;
            case ProcessReading::not_started:
                lines.emplace_back(texts::kNotStarted);
                break;
            case ProcessReading::refused:
                lines.push_back(refusal_line(process));
                break;
        }
    }
    return lines;
}

}  // namespace check
