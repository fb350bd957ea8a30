// A window for hot-key tests: records the identifier of every hot-key event it receives.
#pragma once

#include "Platform.HotKey.h"

#include <QObject>

#include <vector>

class THotKeyWindow : public QObject {
public:
    std::vector<int> Ids;
    bool event(QEvent* e) override {
        if (e->type() == WrenPlatform::THotKeyEvent::EventType()) {
            Ids.push_back(static_cast<WrenPlatform::THotKeyEvent*>(e)->Id());
            return true;
        }
        return QObject::event(e);
    }
};
