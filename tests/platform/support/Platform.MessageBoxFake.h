// Message boxes for tests: nothing is shown; every box is recorded with how it would have looked,
// and answered with the next queued answer, else with its default button.
#pragma once

#include "Platform.MessageBox.h"

#include <deque>

namespace WrenPlatform {

struct RShownMessageBox {
    std::u16string Caption;
    std::u16string Text;
    int Flags;
    TMsgBoxIcon Icon;
    std::vector<int> Buttons;
    int Answer;
};

class TFakeMessageBoxService : public IMessageBoxService {
public:
    int Show(const RMessageBoxRequest& request) override;

    void SetNextAnswer(int buttonId) { FAnswers.push_back(buttonId); }
    const RShownMessageBox& Last() const; // the last box shown; fails an assertion when none was

    std::vector<RShownMessageBox> Shown;

private:
    std::deque<int> FAnswers;
};

} // namespace WrenPlatform
