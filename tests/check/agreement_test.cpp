// The check and the plugin agree: on the sample host's own program, the
// bytes that the check finds at the patch site are the bytes that the host
// holds there before the plugin loads, and its verdict is what the plugin
// then does to them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/check/check_process.h"

namespace {

// The text after `prefix` on the first line that starts with it.
std::string after(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0) {
            return line.substr(prefix.size());
        }
    }
    return "<no line " + prefix + ">";
}

TEST(Agreement, CheckAndPluginAgreeOnTheSampleHost) {
    const std::wstring check = build_file("VASPERINE_CHECK");
    const std::wstring host = build_file("VASPERINE_SAMPLE_HOST");
    const std::wstring plugin = build_file("VASPERINE_PLUGIN");
    const std::wstring folder = host.substr(0, host.find_last_of(L'\\'));

    const Finished checked = run_program(check, {host}, folder);
    const Finished hosted = run_program(host, {plugin}, folder);
    ASSERT_TRUE(checked.ended && hosted.ended);
    ASSERT_EQ(checked.exit_code, 0U) << checked.output;
    ASSERT_EQ(hosted.exit_code, 0U) << hosted.output;
    const std::vector<std::string> report = output_lines(checked.output);
    const std::vector<std::string> load = output_lines(hosted.output, "\n");

    // "0x00748745: <before> -> <after>", four bytes each.
    const std::string change = after(load, "0x00748745: ");
    ASSERT_EQ(change.size(), 11U + 4U + 11U) << change;
    const std::string before = change.substr(0, 11);
    const std::string then = change.substr(15);

    const std::string site = after(report, "  patch site: 0x00748745 in the image, section ");
    EXPECT_EQ(site.substr(site.find(", holds ") + 8), before);
    EXPECT_EQ(after(report, "  verdict: "), "patched when Vasperine.asi loads");
    EXPECT_EQ(then, "14 30 B4 00");
    EXPECT_EQ(after(report, "  build: unknown, entry key "), after(load, "host entry key:  "));
}

}  // namespace
