// The application object: creates the forms, runs the message loop, owns the timer queue,
// keeps the order of the windows, and reports exceptions that escape handlers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/backend.h"
#include "vcl/component_class.h"
#include "vcl/exception.h"
#include "vcl/form.h"
#include "vcl/timer_queue.h"

namespace vcl {

class TApplication : public TComponent {
 public:
  // Becomes the program's Application until destroyed.
  explicit TApplication(Backend& backend);
  ~TApplication() override;
  static const ComponentClass& StaticClass();
  const ComponentClass& Class() const override { return StaticClass(); }

  void Initialize() {}
  bool MainFormOnTaskBar = false;

  // Creates a form and stores it in `reference`; the first form created is the main form.
  template <class F>
  void CreateForm(F*& reference) {
    auto form = std::make_unique<F>(this);
    reference = form.get();
    AdoptForm(std::move(form));
  }

  // Shows the main form and runs the message loop until the program ends.
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  void ShowException(const Exception* exception);

  // Runs a handler; what escapes it is reported and counted, and the program goes on. While
  // the error box of one report is open, further ones are counted and written to standard
  // error instead of opening more boxes.
  void Dispatch(const std::function<void()>& handler);
  int ErrorCount() const { return errors_; }

  TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }
  const std::vector<std::unique_ptr<TForm>>& Forms() const { return forms_; }
  TimerQueue& Timers() { return timers_; }
  Backend& WindowSystem() { return backend_; }
  TDateTime LocalNow() { return backend_.LocalNow(); }

  // Window order: the frontmost shown form, or none.
  TForm* FrontForm() const { return zOrder_.empty() ? nullptr : zOrder_.back(); }
  void FormShown(TForm& form);
  void FormHidden(TForm& form);
  void BringToFront(TForm& form);

  // Message boxes: the texts of the open ones, innermost last.
  void RunMessageBox(const std::string& text);
  const std::vector<std::string>& OpenMessageBoxes() const { return messageBoxes_; }

 private:
  void AdoptForm(std::unique_ptr<TForm> form);
  void HandleException(const std::string& message);

  Backend& backend_;
  TimerQueue timers_;
  std::vector<std::unique_ptr<TForm>> forms_;
  std::vector<TForm*> zOrder_;  // back to front
  std::vector<std::string> messageBoxes_;
  int errors_ = 0;
  bool exceptionBoxOpen_ = false;
  int errorsWhileBoxOpen_ = 0;
  bool terminated_ = false;
};

extern TApplication* Application;

// A modal box with the text and an OK button; timers keep ticking while it is open.
void ShowMessage(const std::string& text);

}  // namespace vcl
