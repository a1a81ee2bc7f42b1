// The installer settings read and written through the project's variables:
// the one place the installer writer meets the project.
#pragma once

#include "builder/project/project_variables.h"
#include "builder/workflow/installer/installer_settings.h"

namespace bw::builder {

class ProjectInstallerVariables final : public InstallerVariables {
 public:
  explicit ProjectInstallerVariables(ProjectVariables& variables) : variables_(variables) {}

  std::u16string ReadText(std::u16string_view name, std::u16string_view fallback) const override {
    return variables_.ReadText(name, fallback);
  }
  int32_t ReadNumber(std::u16string_view name, int32_t fallback) const override {
    return variables_.ReadNumber(name, fallback);
  }
  void WriteText(std::u16string_view name, std::u16string_view text) override { variables_.WriteText(name, text); }
  void WriteNumber(std::u16string_view name, int32_t number) override { variables_.WriteNumber(name, number); }

 private:
  ProjectVariables& variables_;
};

}  // namespace bw::builder
