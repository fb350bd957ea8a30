/*
 * Show answers with the next queued button id, or with the default button read from the flags. It
 * records each box with the icon and buttons derived from those same flags, and Last asserts that
 * at least one box was shown.
 */
#include "Platform.MessageBoxFake.h"

#include "WrenCore.Errors.h"

namespace WrenPlatform {

int TFakeMessageBoxService::Show(const RMessageBoxRequest& request) {
    int answer = MessageBoxDefaultButton(request.Flags);
    if (!FAnswers.empty()) {
        answer = FAnswers.front();
        FAnswers.pop_front();
    }
    Shown.push_back({request.Caption, request.Text, request.Flags, MessageBoxIcon(request.Flags),
                     MessageBoxButtons(request.Flags), answer});
    return answer;
}

const RShownMessageBox& TFakeMessageBoxService::Last() const {
    WREN_ASSERT(!Shown.empty(), "Platform.MessageBoxFake", u"No message box was shown");
    return Shown.back();
}

} // namespace WrenPlatform
