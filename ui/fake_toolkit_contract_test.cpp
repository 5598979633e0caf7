// The toolkit contract over the in-memory toolkit.
#include "ui/fake_toolkit.h"
#include "ui/toolkit_contract.h"

#include <deque>
#include <functional>
#include <string>
#include <utility>

namespace plimsar {

namespace ui {
namespace {

// Adapts the contract's driver calls onto the FakeToolkit it owns: user input becomes the fake's
// simulated actions, waiting becomes RunUntil, and geometry and focus are read back from the
// fake's windows and controls.
class FakeDriver : public ToolkitDriver {
 public:
  // Fails the test when the fake recorded any misuse or stall; gtest evaluates the streamed
  // message only on failure, so front() is read only from a non-empty list.
  ~FakeDriver() override { EXPECT_TRUE(tk_.Errors().empty()) << tk_.Errors().front(); }

  Toolkit& Kit() override { return tk_; }
  int ScreenWidth() override { return FakeToolkit::kScreenWidth; }
  int ScreenHeight() override { return FakeToolkit::kScreenHeight; }
  bool PumpUntil(const std::function<bool()>& done) override { return tk_.RunUntil(done); }
  // Scripted, so the action runs only when a loop has nothing posted left to carry out.
  void Later(std::function<void()> action) override { tk_.Script(std::move(action)); }
  void Click(Window& window, std::string_view control) override { tk_.Click(window, control); }
  void PressKey(unsigned virtualKey) override { tk_.Type(virtualKey); }
  void Close(Window& window) override { tk_.Close(window); }
  // The contract gives an outer size, and the fake resizes by client size, so the current border's
  // frame is subtracted; e.g. a resizable window asked for 500x400 becomes a 484x361 client.
  void ResizeFromOutside(Window& window, int width, int height) override {
    Border border = window.GetBorder();
    tk_.ResizeClient(window, width - FakeToolkit::FrameWidth(border), height - FakeToolkit::FrameHeight(border));
  }
  void Maximize(Window& window) override { tk_.Maximize(window); }
  // Answers queue in call order and each box takes the front one; the answerer is reinstalled
  // every time, but each copy reads the same answers_ through this.
  void AnswerNextMessageBox(int answer, std::function<void()> whileOpen) override {
    answers_.push_back({answer, std::move(whileOpen)});
    tk_.messageBoxAnswerer = [this](const Text&, const Text&, int) {
      if (answers_.empty()) return kIdOk;  // not arranged: the first button of an OK box
      Answer next = std::move(answers_.front());
      answers_.pop_front();
      // whileOpen runs from inside the box's nested loop, so whatever it raises is handled before
      // the answer is returned.
      if (next.whileOpen) next.whileOpen();
      return next.answer;
    };
  }
  // The in-memory loops end by themselves once nothing is left to do, and the
  // toolkit reports a dialog or main loop left that way (checked above).
  void Guard(std::string, std::function<void()>) override {}
  void Unguard() override {}
  OuterRect Outer(Window& window) override {
    auto& w = dynamic_cast<FakeWindow&>(window);
    return {w.OuterLeft(), w.OuterTop(), w.OuterWidth(), w.OuterHeight()};
  }
  // Only the size is reported, at 0,0; an unknown control yields a default OuterRect.
  OuterRect ControlSeen(Window& window, std::string_view control) override {
    Control* c = window.FindControl(control);
    return c ? OuterRect{0, 0, c->Width(), c->Height()} : OuterRect();
  }
  bool IsActive(Window& window) override { return tk_.ActiveWindow() == &window; }
  Text FocusedControl(Window& window) override {
    // A reference dynamic_cast throws std::bad_cast for any window not made by this toolkit.
    FakeControl* c = dynamic_cast<FakeWindow&>(window).Focused();
    return c ? c->Name() : Text();
  }

 private:
  struct Answer {
    int answer;
    std::function<void()> whileOpen;
  };
  FakeToolkit tk_;
  std::deque<Answer> answers_;
};

std::unique_ptr<ToolkitDriver> MakeFakeDriver() { return std::make_unique<FakeDriver>(); }

// Each contract test gets a fresh FakeDriver, and so a fresh toolkit and answer queue.
INSTANTIATE_TEST_SUITE_P(Fake, ToolkitContract, ::testing::Values(&MakeFakeDriver));

}  // namespace
}  // namespace ui

}  // namespace plimsar
