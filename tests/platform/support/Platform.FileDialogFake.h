// File dialogs for tests: nothing is shown; every request is recorded and answered with the next
// queued file name, or cancelled when none is queued.
#pragma once

#include "Platform.FileDialog.h"

#include <deque>
#include <vector>

namespace WrenPlatform {

class TFakeFileDialogService : public IFileDialogService {
public:
    std::optional<std::u16string> Run(const RFileDialogRequest& request) override;

    void SetNextFileName(std::u16string fileName) { FAnswers.emplace_back(std::move(fileName)); }
    void SetNextCancel() { FAnswers.emplace_back(std::nullopt); }

    std::vector<RFileDialogRequest> Requests;

private:
    std::deque<std::optional<std::u16string>> FAnswers;
};

} // namespace WrenPlatform
