#pragma once
#include <functional>

#include "core/app/SystemIntegration.h"

namespace vorn::gui::testing {

// A system integration whose nested loop is whatever the test wants run in
// it, as a hook of a modal dialog would; it counts the loops it was asked for.
struct ModalIntegration : core::CSystemIntegration {
    bool Init() override { return true; }
    void Run() override {}
    void RequestQuit() override {}
    void DestroyMainWindow() override {}
    platform::HWND GetWindow() const override { return nullptr; }
    platform::HINSTANCE GetInstance() const override { return nullptr; }
    void RunModal() override
    {
        ++loops;
        if (inLoop) inLoop();
    }
    void StopLoop() override {}
    bool SetWindowMode(bool, bool, unsigned, unsigned) override { return true; }
    platform::LRESULT WindowProc(platform::HWND, platform::UINT, platform::WPARAM, platform::LPARAM) override
    {
        return 0;
    }
    void MessageLoop() override {}

    int loops = 0;
    std::function<void()> inLoop;
};

}  // namespace vorn::gui::testing
