// The layout reader on any text, and a window built from it: the reader either gives a tree
// or raises ELayoutError naming the resource and line; building a form of whatever class the
// text names either succeeds (alignment included) or raises ELayoutError the same way.
// Nothing else may escape, and nothing may crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vcl/exception.h"
#include "vcl/form.h"
#include "vcl/layout.h"

namespace {

constexpr std::string_view kResourceName = "fuzz.dfm";

// A form that takes any layout the reader accepts: its class is the layout's, and it
// publishes a field for every object and a handler for every On... name the text holds,
// so that the builder gets past the binding into the properties, parents and alignment.
class TFuzzForm : public vcl::TForm {
 public:
  TFuzzForm(const vcl::LayoutObject& root, const vcl::LayoutResource& resource)
      : TForm(nullptr), className_(root.className) {
    Publish(root, true);
    LoadLayout(resource);
  }
  std::string_view ClassName() const override { return className_; }

 private:
  void Publish(const vcl::LayoutObject& object, bool isRoot) {
    if (!isRoot) {
      PublishField(object.name, object.className, [](vcl::TComponent* c) { return c != nullptr; });
    }
    for (const vcl::LayoutProperty& property : object.properties) {
      if (property.name.rfind("On", 0) == 0 &&
          property.value.kind == vcl::LayoutValue::Kind::Identifier) {
        PublishHandlers<TFuzzForm>({{property.value.text, &TFuzzForm::Handle}});
      }
    }
    for (const vcl::LayoutObject& child : object.children) {
      Publish(child, false);
    }
  }
  void Handle(vcl::TObject* /*Sender*/) {}

  std::string className_;
};

void Describe(const vcl::LayoutObject& object) {
  for (const vcl::LayoutProperty& property : object.properties) {
    (void)vcl::DescribeLayoutValue(property.value);
  }
  for (const vcl::LayoutObject& child : object.children) {
    Describe(child);
  }
}

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

void CheckMessage(const vcl::ELayoutError& error) {
  const std::string& message = error.Message();
  if (message.rfind(std::string(kResourceName) + ":", 0) != 0) {
    Finding("a layout error without the resource's name: " + message);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vcl::LayoutResource resource{kResourceName,
                                     std::string_view(reinterpret_cast<const char*>(data), size)};
  vcl::LayoutObject root;
  try {
    root = vcl::ParseLayout(resource);
  } catch (const vcl::ELayoutError& error) {
    CheckMessage(error);
    return 0;
  }
  Describe(root);
  try {
    const TFuzzForm form(root, resource);
  } catch (const vcl::ELayoutError& error) {
    CheckMessage(error);
  }
  return 0;
}
