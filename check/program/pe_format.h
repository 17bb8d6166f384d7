#pragma once

// The layout of a PE file's headers, tables and resource directory, as the
// format lays them out, with the format's own field names: what the check
// reads of a program file or of a module in a running process. Plain
// definitions, so that reading a file's bytes needs nothing of the
// platform.

#include <cstddef>
#include <cstdint>

namespace check::pe {

constexpr std::uint16_t kDosSignature = 0x5A4D;     // "MZ"
constexpr std::uint32_t kNtSignature = 0x00004550;  // "PE\0\0"
constexpr std::uint16_t kOptional32Magic = 0x10B;   // a 32-bit image
constexpr std::uint16_t kOptional64Magic = 0x20B;   // a 64-bit image
constexpr std::uint16_t kMachineI386 = 0x14C;

// FileHeader::Characteristics
constexpr std::uint16_t kFileRelocsStripped = 0x0001;
constexpr std::uint16_t kFileDll = 0x2000;

// OptionalHeader32::DllCharacteristics
constexpr std::uint16_t kDllDynamicBase = 0x0040;

// The data directories' indices.
constexpr unsigned kDirectoryImport = 1;
constexpr unsigned kDirectoryResource = 2;
constexpr unsigned kDirectoryDelayImport = 13;
constexpr unsigned kDirectoryCount = 16;

// The version resource's type and name in the resource directory.
constexpr std::uint16_t kResourceTypeVersion = 16;
constexpr std::uint16_t kVersionResourceId = 1;

struct DosHeader {
    std::uint16_t e_magic;
    std::uint16_t e_cblp;
    std::uint16_t e_cp;
    std::uint16_t e_crlc;
    std::uint16_t e_cparhdr;
    std::uint16_t e_minalloc;
    std::uint16_t e_maxalloc;
    std::uint16_t e_ss;
    std::uint16_t e_sp;
    std::uint16_t e_csum;
    std::uint16_t e_ip;
    std::uint16_t e_cs;
    std::uint16_t e_lfarlc;
    std::uint16_t e_ovno;
    std::uint16_t e_res[4];
    std::uint16_t e_oemid;
    std::uint16_t e_oeminfo;
    std::uint16_t e_res2[10];
    std::int32_t e_lfanew;  // where the NT headers begin
};

struct FileHeader {
    std::uint16_t Machine;
    std::uint16_t NumberOfSections;
    std::uint32_t TimeDateStamp;
    std::uint32_t PointerToSymbolTable;
    std::uint32_t NumberOfSymbols;
    std::uint16_t SizeOfOptionalHeader;
    std::uint16_t Characteristics;
};

struct DataDirectory {
    std::uint32_t VirtualAddress;
    std::uint32_t Size;
};

struct OptionalHeader32 {
    std::uint16_t Magic;
    std::uint8_t MajorLinkerVersion;
    std::uint8_t MinorLinkerVersion;
    std::uint32_t SizeOfCode;
    std::uint32_t SizeOfInitializedData;
    std::uint32_t SizeOfUninitializedData;
    std::uint32_t AddressOfEntryPoint;
    std::uint32_t BaseOfCode;
    std::uint32_t BaseOfData;
    std::uint32_t ImageBase;
    std::uint32_t SectionAlignment;
    std::uint32_t FileAlignment;
    std::uint16_t MajorOperatingSystemVersion;
    std::uint16_t MinorOperatingSystemVersion;
    std::uint16_t MajorImageVersion;
    std::uint16_t MinorImageVersion;
    std::uint16_t MajorSubsystemVersion;
    std::uint16_t MinorSubsystemVersion;
    std::uint32_t Win32VersionValue;
    std::uint32_t SizeOfImage;
    std::uint32_t SizeOfHeaders;
    std::uint32_t CheckSum;
    std::uint16_t Subsystem;
    std::uint16_t DllCharacteristics;
    std::uint32_t SizeOfStackReserve;
    std::uint32_t SizeOfStackCommit;
    std::uint32_t SizeOfHeapReserve;
    std::uint32_t SizeOfHeapCommit;
    std::uint32_t LoaderFlags;
    std::uint32_t NumberOfRvaAndSizes;
    ::check::pe::DataDirectory DataDirectory[kDirectoryCount];
};

struct NtHeaders32 {
    std::uint32_t Signature;
    ::check::pe::FileHeader FileHeader;
    OptionalHeader32 OptionalHeader;
};

struct SectionHeader {
    std::uint8_t Name[8];
    union {
        std::uint32_t PhysicalAddress;
        std::uint32_t VirtualSize;
    } Misc;
    std::uint32_t VirtualAddress;
    std::uint32_t SizeOfRawData;
    std::uint32_t PointerToRawData;
    std::uint32_t PointerToRelocations;
    std::uint32_t PointerToLinenumbers;
    std::uint16_t NumberOfRelocations;
    std::uint16_t NumberOfLinenumbers;
    std::uint32_t Characteristics;
};

struct ImportDescriptor {
    std::uint32_t OriginalFirstThunk;
    std::uint32_t TimeDateStamp;
    std::uint32_t ForwarderChain;
    std::uint32_t Name;  // RVA of the DLL's name
    std::uint32_t FirstThunk;
};

struct DelayloadDescriptor {
    std::uint32_t Attributes;  // bit 0: the fields below are RVAs, not addresses
    std::uint32_t DllNameRVA;
    std::uint32_t ModuleHandleRVA;
    std::uint32_t ImportAddressTableRVA;
    std::uint32_t ImportNameTableRVA;
    std::uint32_t BoundImportAddressTableRVA;
    std::uint32_t UnloadInformationTableRVA;
    std::uint32_t TimeDateStamp;
};

struct ResourceDirectory {
    std::uint32_t Characteristics;
    std::uint32_t TimeDateStamp;
    std::uint16_t MajorVersion;
    std::uint16_t MinorVersion;
    std::uint16_t NumberOfNamedEntries;
    std::uint16_t NumberOfIdEntries;
};

struct ResourceDirectoryEntry {
    std::uint32_t Name;          // an id, or (high bit set) the offset of a name
    std::uint32_t OffsetToData;  // high bit set: the offset of a directory
};

struct ResourceDataEntry {
    std::uint32_t OffsetToData;  // an RVA
    std::uint32_t Size;
    std::uint32_t CodePage;
    std::uint32_t Reserved;
};

// The fixed part of a version resource's value.
struct FixedFileInfo {
    std::uint32_t dwSignature;
    std::uint32_t dwStrucVersion;
    std::uint32_t dwFileVersionMS;
    std::uint32_t dwFileVersionLS;
    std::uint32_t dwProductVersionMS;
    std::uint32_t dwProductVersionLS;
    std::uint32_t dwFileFlagsMask;
    std::uint32_t dwFileFlags;
    std::uint32_t dwFileOS;
    std::uint32_t dwFileType;
    std::uint32_t dwFileSubtype;
    std::uint32_t dwFileDateMS;
    std::uint32_t dwFileDateLS;
};
constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

// The sizes the format gives them.
static_assert(sizeof(DosHeader) == 64);
static_assert(sizeof(FileHeader) == 20);
static_assert(sizeof(OptionalHeader32) == 224);
static_assert(sizeof(NtHeaders32) == 248);
static_assert(sizeof(SectionHeader) == 40);
static_assert(sizeof(ImportDescriptor) == 20);
static_assert(sizeof(DelayloadDescriptor) == 32);
static_assert(sizeof(ResourceDirectory) == 16);
static_assert(sizeof(ResourceDirectoryEntry) == 8);
static_assert(sizeof(ResourceDataEntry) == 16);
static_assert(sizeof(FixedFileInfo) == 52);
static_assert(offsetof(OptionalHeader32, DataDirectory) == 96);

}  // namespace check::pe
