// The pieces of a Wine prefix that stand in for Windows where the simulator
// runs under Wine: its registry file and its drive links.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pilvane {

// Registry files larger than this are taken for damaged; real ones stay far below.
inline constexpr std::uintmax_t kMaxRegistryFileBytes = 256u * 1024 * 1024;

// Reads one text value from a Wine registry file such as system.reg. The
// keys are backslash-separated paths relative to the file's root, tried in
// the order given: the first key that holds the value gives it. Key and
// value names are compared with letter case ignored. The result is the
// text's characters, without a terminating NUL. Nothing when the file is
// missing, not a registry file, damaged or too large, when no key holds the
// value, or when the value the first such key holds is not a text; detail
// then says why.
std::optional<std::u32string> ReadWineRegistryValue(const std::filesystem::path& file,
                                                    const std::vector<std::string>& keys,
                                                    std::string_view valueName, std::string* detail = nullptr);

// Where a Windows path (UTF-8, starting with a drive letter) lies in a Wine
// prefix: the drive through the prefix's dosdevices link, then every name
// looked up with letter case ignored, as Windows would; empty names (two
// separators in a row) are passed over. Nothing when a part is missing.
std::optional<std::filesystem::path> ResolveWinePath(const std::filesystem::path& prefix, std::string_view windowsPath);

} // namespace pilvane
