// A form's window as every live backend shows it, whatever the toolkit: the backend makes one
// for each form it is given (LiveBackend::MakeWindow), and the component layer's showing,
// hiding and raising of the form reach it here. The controls' peers are made once, at the
// window's first show, so that a window that stays hidden costs no peers (and no fonts).
#pragma once

namespace vcl::show {

class Window {
 public:
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Makes the peers of the window's controls, the first time it is asked only.
  void EnsureControls() {
    if (!controlsMade_) {
      controlsMade_ = true;
      MakeControls();
    }
  }

  // The window is shown (placed, the first time) in front of the others, and is the active
  // one; its controls exist by then.
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // The shown window comes to the front and is the active one.
  virtual void Raise() = 0;

 protected:
  Window() = default;
  virtual ~Window() = default;

  virtual void MakeControls() = 0;

 private:
  bool controlsMade_ = false;
};

}  // namespace vcl::show
