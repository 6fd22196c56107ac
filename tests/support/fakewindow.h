#pragma once
// A registered window without widgets, for the entry form's steps run
// without their window.
#include "core/registry/registry.h"

namespace ktest {

class FakeWindow final : public kn::RegisteredWindow {
public:
    QString title() const override { return QStringLiteral("Update the Note"); }
    QRect geometry() const override { return {10, 10, 400, 300}; }
    void setPosition(int, int) override {}
    void setSize(int, int) override {}
    bool isMinimized() const override { return false; }
    void setMinimized(bool) override {}
    void bringToFront() override {}
    void postClose() override {}
};

} // namespace ktest
