#include "vcl/application.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "vcl/timer.h"

namespace vcl {

TApplication* Application = nullptr;

namespace {

std::thread::id guiThread;

// The backend, once it is sure this is the program's only application.
Backend& FirstApplication(Backend& backend) {
  if (Application != nullptr) {
    throw std::logic_error(
        "a second TApplication while the first one exists: a program has exactly one");
  }
  return backend;
}

}  // namespace

#ifndef NDEBUG
void CheckGuiThread(const char* what) {
  if (Application != nullptr && std::this_thread::get_id() != guiThread) {
    std::fprintf(stderr,
                 "vcl: %s off the GUI thread; the component layer is used only from the thread "
                 "that made the TApplication\n",
                 what);
    std::abort();
  }
}
#endif

TApplication::TApplication(Backend& backend)
    : TComponent(nullptr),
      backend_(FirstApplication(backend)),
      timers_(backend.TimerClock(), this) {
  Name = "Application";
  guiThread = std::this_thread::get_id();
  Application = this;
}

TApplication::~TApplication() {
  // The forms' globals are cleared before the forms go, so that nothing reaches a form that
  // is half gone; the forms go while Application still answers their timers.
  for (const auto& clear : formReferences_) {
    clear();
  }
  zOrder_.clear();
  outerForms_.clear();
  while (!forms_.empty()) {
    forms_.pop_back();
  }
  if (Application == this) {
    Application = nullptr;
  }
}

// Publishes nothing: no layout holds the application.
const ComponentClass& TApplication::StaticClass() {
  static const ComponentClass kClass =
      ComponentClass::Define<TApplication>("TApplication", nullptr);
  return kClass;
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
  TForm& created = *form;
  forms_.push_back(std::move(form));
  backend_.FormCreated(created);
}

void TApplication::Run() {
  if (MainForm() == nullptr || terminated_) {
    return;
  }
  MainForm()->Show();
  backend_.RunMessageLoop();
}

void TApplication::Terminate() {
  if (!terminated_) {
    terminated_ = true;
    backend_.Quit();
  }
}

void TApplication::ShowException(const Exception* exception) {
  backend_.ShowExceptionBox(exception != nullptr ? exception->Message() : std::string());
}

void TApplication::HandleException(const std::string& message) {
  ++errors_;
  // One error box at a time: the timers go on inside the box, and a tick that fails every
  // time would otherwise open a box inside the box, ever deeper, until the stack gives out.
  if (exceptionBoxOpen_) {
    ++errorsWhileBoxOpen_;
    std::cerr << "error: " << message << " (" << errorsWhileBoxOpen_
              << (errorsWhileBoxOpen_ == 1 ? " error" : " errors")
              << " while the error box is open)\n";
    return;
  }
  exceptionBoxOpen_ = true;
  errorsWhileBoxOpen_ = 0;
  struct CloseOnExit {
    bool& open;
    ~CloseOnExit() { open = false; }
  } closeOnExit{exceptionBoxOpen_};
  const TimerQueue::ModalPause pause(timers_);
  backend_.ShowExceptionBox(message);
}

void TApplication::FormShown(TForm& form) {
  if (!form.IsOuter()) {
    std::erase(zOrder_, &form);
    zOrder_.push_back(&form);
  }
  backend_.FormShown(form);
}

TForm* TApplication::FormBehind(const TForm& form) const {
  const auto at = std::find(zOrder_.begin(), zOrder_.end(), &form);
  return at == zOrder_.end() || at == zOrder_.begin() ? nullptr : *(at - 1);
}

void TApplication::FormHidden(TForm& form) {
  std::erase(zOrder_, &form);
  backend_.FormHidden(form);
}

void TApplication::BringToFront(TForm& form) {
  if (!form.Visible) {
    return;
  }
  if (!form.IsOuter()) {
    std::erase(zOrder_, &form);
    zOrder_.push_back(&form);
  }
  backend_.FormRaised(form);
}

void TApplication::RunMessageBox(const std::string& text) {
  CheckGuiThread("a message box was opened");
  messageBoxes_.push_back(text);
  struct PopOnExit {
    std::vector<std::string>& boxes;
    ~PopOnExit() { boxes.pop_back(); }
  } pop{messageBoxes_};
  if (inputListener_ != nullptr) {
    inputListener_->BoxOpened(text);
  }
  {
    const TimerQueue::ModalPause pause(timers_);
    backend_.RunMessageBox(text);
  }
  // Closed by the player, unless the program is ending.
  if (inputListener_ != nullptr && !terminated_) {
    inputListener_->BoxDismissed(text);
  }
}

void ShowMessage(const std::string& text) {
  if (Application != nullptr) {
    Application->RunMessageBox(text);
  }
}

}  // namespace vcl
