// `--pictures DIR`: at every dump, each visible window as the real widgets draw it, saved as
// a PNG. Drawing needs Qt, and veltora-replay loads no Qt: the pictures are made by a second
// program, veltora-replay-pictures, which veltora-replay hands the whole command line to.
// This header has no Qt in it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "vcl/headless/headless_backend.h"

namespace veltora::replay {

// Why the pictures cannot go into `dir` (missing, not a folder, not writable), or nothing.
std::optional<std::string> PictureFolderProblem(const std::string& dir);

// DIR/NNNN-NAME.png, NNNN the dump's number from 1, four digits or more.
std::string PicturePath(const std::string& dir, int dump, std::string_view name);

// The headless program, its windows also built as widgets that are drawn at each dump: the
// same virtual clock, timer order and scripted message boxes as without pictures.
class PictureBackend : public vcl::headless::HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  // Saves the pictures of the next dump: NNNN-FORM.png for each visible window,
  // NNNN-box.png for the open message box.
  virtual void TakePictures() = 0;
  // False once a picture could not be saved (each failure is reported as it happens).
  virtual bool AllSaved() const = 0;
};

// A PictureBackend whose forms another backend's windows (`view`) show as well: they follow
// the forms as on screen, told of every change, but never drive the program; the script keeps
// the clock, the input and the message boxes. The view must outlive the calls made to it.
class ViewedBackend : public PictureBackend {
 public:
  ViewedBackend(vcl::TDateTime start, vcl::Backend& view) : PictureBackend(start), view_(view) {}

  void FormCreated(vcl::TForm& form) override { view_.FormCreated(form); }
  void FormShown(vcl::TForm& form) override { view_.FormShown(form); }
  void FormHidden(vcl::TForm& form) override { view_.FormHidden(form); }
  void FormRaised(vcl::TForm& form) override { view_.FormRaised(form); }

 private:
  vcl::Backend& view_;
};

using MakePictureBackend = std::function<std::unique_ptr<PictureBackend>(
    vcl::TDateTime start, const std::string& dir, std::ostream& err)>;

// Replaces this process with veltora-replay-pictures, given the same arguments. Returns 1
// only when that program cannot be started, after saying why on standard error.
int RunPictureProgram(char** argv);

}  // namespace veltora::replay
