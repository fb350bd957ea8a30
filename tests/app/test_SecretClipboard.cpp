/*
 * Checks which clipboard format sets count as a secret mark: each case's names go to
 * Snipcase::FormatsMarkSecret, and a lookup lambda answers with that case's value for a name. The
 * cases expect the marks to be matched by exact whole name, some only with an exact value, and one
 * name also inside Qt's Windows MIME wrapper.
 */
#include "SecretClipboard.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct MarkCase {
    const char* name;
    std::map<std::string, std::string> formats;
    bool secret;
};

TEST(SecretClipboard, MarksAreRecognisedByNameAndValue) {
    // Built with an explicit length so the embedded null bytes stay in the string; a plain literal
    // would stop at the first one.
    const std::string zeroDword("\0\0\0\0", 4);
    const std::string oneDword("\1\0\0\0", 4);
    const std::string windowsMime = "application/x-qt-windows-mime;value=\"";
    const MarkCase cases[] = {
        {"plain text", {{"text/plain", "a"}}, false},
        {"KDE hint secret", {{"x-kde-passwordManagerHint", "secret"}}, true},
        {"KDE hint other value", {{"x-kde-passwordManagerHint", "secret "}}, false},
        {"concealed", {{"application/x-nspasteboard-concealed-type", ""}}, true},
        {"monitor exclusion", {{"ExcludeClipboardContentFromMonitorProcessing", ""}}, true},
        {"viewer ignore", {{"Clipboard Viewer Ignore", "x"}}, true},
        {"no history", {{"CanIncludeInClipboardHistory", zeroDword}}, true},
        {"history allowed", {{"CanIncludeInClipboardHistory", oneDword}}, false},
        {"no cloud", {{"CanUploadToCloudClipboard", zeroDword}}, true},
        {"cloud allowed", {{"CanUploadToCloudClipboard", oneDword}}, false},
        {"no history, empty value", {{"CanIncludeInClipboardHistory", ""}}, false},
        {"as Qt names Windows formats",
         {{windowsMime + "CanIncludeInClipboardHistory\"", zeroDword}},
         true},
        {"a longer name is another format", {{"Clipboard Viewer Ignored", ""}}, false},
    };
    for (const MarkCase& c : cases) {
        std::vector<std::string> names;
        for (const auto& entry : c.formats)
            names.push_back(entry.first);
        // The lookup gives nullopt for a name the case lacks, so the function can tell an absent
        // format from one with an empty value, as the "empty value" case needs.
        const bool secret = Snipcase::FormatsMarkSecret(names, [&](std::string_view format) {
            const auto found = c.formats.find(std::string(format));
            return found == c.formats.end() ? std::nullopt : std::optional(found->second);
        });
        // The case name goes into the failure message, since all cases share one test.
        EXPECT_EQ(secret, c.secret) << c.name;
    }
}

} // namespace
