// The properties pane: every project variable in a property grid, grouped by
// caption and edited in place; the target-machine variables as read-only
// samples of this machine. Edits go straight into the variables; Refresh
// brings the grid back in line after anything else changed them.
#pragma once

#include <wx/panel.h>

#include <functional>

#include "builder/project/project_variables.h"
#include "builder/ui/property_items.h"

class wxChoice;
class wxPropertyGridManager;
class wxPGProperty;

namespace bw::builder::ui {

// This machine's values for the target-machine items.
MachineSamples SampleThisMachine();

class PropertiesPane : public wxPanel {
 public:
  PropertiesPane(wxWindow* parent, ProjectVariables& variables, const MachineSamples& samples);

  // After the grid's edits went into the variables: the owner refreshes its
  // folder displays and marks the project modified.
  void SetOnEdited(std::function<void()> callback) { on_edited_ = std::move(callback); }

  // Sets every project item from the variables; true when an item counted
  // as changed (a Text item always does).
  bool Refresh(bool reset_selection = false);
  // Writes every project item into the variables.
  void ApplyEdits();

  wxPropertyGridManager* grid() const { return grid_; }

 private:
  wxPGProperty* Item(const PropertyItem& item) const;

  ProjectVariables& variables_;
  PropertyItems items_;
  wxChoice* choice_ = nullptr;
  wxPropertyGridManager* grid_ = nullptr;
  std::function<void()> on_edited_;
};

}  // namespace bw::builder::ui
