// The application object: creates the forms, runs the message loop, owns the timer queue,
// keeps the order of the windows, and reports exceptions that escape handlers. A program has
// exactly one, and uses the component layer from the thread that made it only (vcl/vcl.h).
#pragma once

#include <exception>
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

// Debug builds: ends the program with a message saying `what` happened off the GUI thread,
// the thread that made the TApplication. Release builds: nothing.
#ifdef NDEBUG
inline void CheckGuiThread(const char* /*what*/) {}
#else
void CheckGuiThread(const char* what);
#endif

class TButton;

// Hears the player's input as the backends deliver it, each before it acts, and the message
// boxes as they open: the recorder's hook. Normal play without one costs a test of a null pointer
// per input.
class InputListener {
 public:
  virtual ~InputListener() = default;
  // A click on a button: the mouse, a key bound to it, Return or Space on it.
  virtual void Clicked(const TButton& button) = 0;
  // The close box of a window.
  virtual void CloseBox(const TForm& form) = 0;
  // A message box opens (ShowMessage): what comes until it is dismissed happens inside it.
  virtual void BoxOpened(const std::string& text) = 0;
  // The innermost message box was dismissed (its OK, Return, Escape); `text` is its text.
  virtual void BoxDismissed(const std::string& text) = 0;
  // A shown window came to the front without a click inside it (its title bar, the window
  // manager, the page's desktop), with no box open.
  virtual void Raised(const TForm& form) = 0;
};

class TApplication : public TComponent {
 public:
  // Becomes the program's Application until destroyed. A second one while the first lives is
  // a programming error: std::logic_error.
  explicit TApplication(Backend& backend);
  ~TApplication() override;
  static const ComponentClass& StaticClass();
  const ComponentClass& Class() const override { return StaticClass(); }

  void Initialize() {}
  bool MainFormOnTaskBar = false;

  // Creates a form and stores it in `reference`; the first form created is the main form.
  // The application sets `reference` back to nullptr when it ends, so the form's global
  // (`Form1`) never points at a form that is gone: `reference` must outlive the application.
  template <class F>
  void CreateForm(F*& reference) {
    CheckGuiThread("a form was created");
    auto form = std::make_unique<F>(this);
    F* created = form.get();
    reference = created;
    formReferences_.emplace_back([&reference, created] {
      if (reference == created) {
        reference = nullptr;
      }
    });
    AdoptForm(std::move(form));
  }

  // Creates a form beside the program's windows, such as a list the desktop opens: shown by
  // the backend like any other, but never the main form, never in the window order
  // (FrontForm) and not one of Forms(), so that the program's own windows behave as without
  // it. `reference` is set and cleared as by CreateForm.
  template <class F>
  void CreateOuterForm(F*& reference) {
    CheckGuiThread("a form was created");
    auto form = std::make_unique<F>(this);
    form->outer_ = true;
    F* created = form.get();
    reference = created;
    formReferences_.emplace_back([&reference, created] {
      if (reference == created) {
        reference = nullptr;
      }
    });
    outerForms_.push_back(std::move(form));
    backend_.FormCreated(*created);
  }

  // Shows the main form and runs the message loop until the program ends.
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  void ShowException(const Exception* exception);

  // Runs a handler; what escapes it is reported and counted, and the program goes on. While
  // the error box of one report is open, further ones are counted and written to standard
  // error instead of opening more boxes.
  // In the header so that a tick's handler is called directly, without a std::function made
  // around it on every tick.
  template <class Handler>
  void Dispatch(const Handler& handler) {
    CheckGuiThread("a handler ran");
    try {
      handler();
    } catch (const std::exception& e) {
      HandleException(e.what());
    } catch (...) {
      HandleException("");
    }
  }
  int ErrorCount() const { return errors_; }

  TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }
  const std::vector<std::unique_ptr<TForm>>& Forms() const { return forms_; }
  TimerQueue& Timers() { return timers_; }
  Backend& WindowSystem() { return backend_; }
  TDateTime LocalNow() { return backend_.LocalNow(); }

  // Window order: the frontmost shown form, or none.
  TForm* FrontForm() const { return zOrder_.empty() ? nullptr : zOrder_.back(); }
  // The shown form just behind `form`, or none: the one a form just shown opened over.
  TForm* FormBehind(const TForm& form) const;
  void FormShown(TForm& form);
  void FormHidden(TForm& form);
  void BringToFront(TForm& form);

  // The player's input goes to `listener` (nullptr: to no one).
  void SetInputListener(InputListener* listener) { inputListener_ = listener; }
  InputListener* Input() const { return inputListener_; }
  // The listener of input on `form`: none for an outer form, whose input is no part of the
  // program's (a recording leaves it out).
  InputListener* InputOn(const TForm* form) const {
    return form != nullptr && form->IsOuter() ? nullptr : inputListener_;
  }

  // Message boxes: the texts of the open ones, innermost last.
  void RunMessageBox(const std::string& text);
  const std::vector<std::string>& OpenMessageBoxes() const { return messageBoxes_; }

 private:
  void AdoptForm(std::unique_ptr<TForm> form);
  void HandleException(const std::string& message);

  Backend& backend_;
  TimerQueue timers_;
  std::vector<std::unique_ptr<TForm>> forms_;
  std::vector<std::unique_ptr<TForm>> outerForms_;
  std::vector<std::function<void()>> formReferences_;  // each clears one CreateForm reference
  std::vector<TForm*> zOrder_;                         // back to front
  std::vector<std::string> messageBoxes_;
  int errors_ = 0;
  bool exceptionBoxOpen_ = false;
  int errorsWhileBoxOpen_ = 0;
  bool terminated_ = false;
  InputListener* inputListener_ = nullptr;
};

extern TApplication* Application;

// A modal box with the text and an OK button; timers keep ticking while it is open.
void ShowMessage(const std::string& text);

}  // namespace vcl
