/*
 * Run records the request and then pops the oldest queued answer; when the queue is empty it
 * returns nullopt, the same as a cancelled dialog.
 */
#include "Platform.FileDialogFake.h"

namespace WrenPlatform {

std::optional<std::u16string> TFakeFileDialogService::Run(const RFileDialogRequest& request) {
    Requests.push_back(request);
    if (FAnswers.empty())
        return std::nullopt;
    std::optional<std::u16string> answer = std::move(FAnswers.front());
    FAnswers.pop_front();
    return answer;
}

} // namespace WrenPlatform
