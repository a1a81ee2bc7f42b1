/*
 * Shows the project variables in a property grid, with one category for the project's editable
 * items and one for read-only samples of the target machine. The constructor builds one property
 * per PropertyItem, choosing its kind from item.editor and its starting value from the
 * ProjectVariables it keeps by reference. An edit is applied after the grid's own handling:
 * ApplyEdits writes every project item back into the variables and then calls on_edited_. Refresh
 * goes the other way, copying the variables into the grid and reporting whether anything counted
 * as changed. SampleThisMachine gathers the values the target-machine rows show.
 */
#include "builder/ui/wx/properties_pane.h"

#include <wx/choice.h>
#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/manager.h>
#include <wx/propgrid/props.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>

#include "builder/ui/wx/wx_text.h"

namespace bw::builder::ui {
namespace {

// ColourRgb yields 0xRRGGBB; the shifts take red from bits 16-23, green from 8-15 and blue from
// 0-7, and each cast drops the higher bits. For example, 0x123456 gives 0x12, 0x34, 0x56.
wxColour ToColour(int32_t bgr) {
  const uint32_t rgb = ColourRgb(bgr);
  return wxColour(static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                  static_cast<unsigned char>(rgb));
}

wxString WithSeparator(const wxString& path) {
  // Adds a separator only when one is missing: "/opt" becomes "/opt/", and "/opt/" stays as it is.
  return path.EndsWith(wxFILE_SEP_PATH) ? path : path + wxFILE_SEP_PATH;
}

wxPGChoices ChoicesOf(const std::vector<std::u16string_view>& offered) {
  wxPGChoices choices;
  for (const auto entry : offered) choices.Add(ToWx(entry));
  return choices;
}

}  // namespace

MachineSamples SampleThisMachine() {
  const wxDateTime now = wxDateTime::Now();
  MachineSamples s;
  // strftime-style patterns: a 24-hour time, then the date as month/day/two-digit year.
  s.time = FromWx(now.Format("%H:%M:%S"));
  s.date = FromWx(now.Format("%m/%d/%y"));
  // The host name is cut to at most 260 characters.
  s.computer_name = FromWx(wxGetHostName().Left(260));
  s.temp_path = FromWx(wxFileName::GetTempDir());
  // A POSIX system has no program-files or system folder; these are where
  // installed programs and the system live there.
  s.program_files = FromWx(WithSeparator("/opt"));
  s.program_files_x86 = s.program_files;
  s.windows_root = FromWx(WithSeparator("/usr"));
  s.current_folder = FromWx(WithSeparator(wxGetCwd()));
  return s;
}

// items_ is built once from the variables and samples, and every later lookup by Item goes through
// this list.
PropertiesPane::PropertiesPane(wxWindow* parent, ProjectVariables& variables, const MachineSamples& samples)
    : wxPanel(parent, wxID_ANY), variables_(variables), items_(BuildPropertyItems(variables, samples)) {
  choice_ = new wxChoice(this, 322);
  choice_->Append("Project Properties");
  choice_->SetSelection(0);
  grid_ = new wxPropertyGridManager(this, 324, wxDefaultPosition, wxDefaultSize,
                                    wxPG_TOOLBAR | wxPG_DESCRIPTION | wxPG_BOLD_MODIFIED | wxPG_TOOLTIPS);
  // A name or value cut off by the column shows whole in a tooltip; the
  // description box below says what the selected item is for.
  grid_->SetExtraStyle(wxPG_EX_MODE_BUTTONS);
  grid_->AddPage("Project Properties");

  auto* project = grid_->Append(new wxPropertyCategory(ToWx(kProjectVariablesCaption)));
  wxPGProperty* group = nullptr;
  std::u16string group_name;
  for (const PropertyItem& item : items_.project) {
    // Consecutive items with the same group share one category; a new category opens each time the
    // group name changes.
    if (!group || item.group != group_name) {
      group_name = item.group;
      // The category's own name carries a "Project." prefix, which keeps it apart from a target
      // group with the same label, whose name starts with "Target.".
      group = grid_->AppendIn(project, new wxPropertyCategory(ToWx(item.group), ToWx(u"Project." + item.group)));
    }
    const ProjectVariable& v = *variables_.Current(item.name);
    // The item's name serves as both the label and the property name; Item looks properties up by
    // it later.
    const wxString name = ToWx(item.name);
    wxPGProperty* p = nullptr;
    switch (item.editor) {
      case PropertyEditor::kChoice: {
        wxPGChoices choices = ChoicesOf(item.offered);
        auto* e = new wxEnumProperty(name, name, choices);
        // The enum starts at the entry whose text InitialChoice gives for the variable.
        e->SetValueFromString(ToWx(InitialChoice(v, item)));
        p = e;
        break;
      }
      case PropertyEditor::kFolder: p = new wxDirProperty(name, name, PathToWx(v.value)); break;
      case PropertyEditor::kColour: p = new wxColourProperty(name, name, ToColour(v.number)); break;
      case PropertyEditor::kFlag: p = new wxBoolProperty(name, name, v.number != 0); break;
      case PropertyEditor::kNumber: p = new wxIntProperty(name, name, v.number); break;
      default: p = new wxStringProperty(name, name, ToWx(v.value)); break;
    }
    grid_->AppendIn(group, p);
    // Flags show as a check box rather than a drop-down list.
    if (item.editor == PropertyEditor::kFlag) p->SetAttribute(wxPG_BOOL_USE_CHECKBOX, true);
    if (!item.description.empty()) p->SetHelpString(ToWx(item.description));
  }

  auto* target = grid_->Append(new wxPropertyCategory(ToWx(kTargetMachineCaption)));
  // group is reset so the first target item opens a category under the target heading, even when
  // its group name matches the last project group.
  group = nullptr;
  for (const PropertyItem& item : items_.target_machine) {
    if (!group || item.group != group_name) {
      group_name = item.group;
      group = grid_->AppendIn(target, new wxPropertyCategory(ToWx(item.group), ToWx(u"Target." + item.group)));
    }
    const wxString name = ToWx(item.name);
    // Target rows hold the machine samples as text and are disabled, so they can be read but not
    // edited.
    auto* p = grid_->AppendIn(group, new wxStringProperty(name, name, PathToWx(item.sample)));
    p->SetHelpString(ToWx(item.description));
    p->Enable(false);
  }
  grid_->SetDescBoxHeight(72);
  // The names are long: the name column takes the width of the longest, once
  // the grid has its size (earlier the grid centres the splitter again).
  CallAfter([this] {
    wxPropertyGrid* grid = grid_->GetGrid();
    int widest = 0;
    // Each label is measured in both the normal and the bold font, and the wider width is kept,
    // because a modified property's label is drawn bold.
    for (auto it = grid->GetIterator(wxPG_ITERATE_PROPERTIES); !it.AtEnd(); ++it) {
      wxFont bold = grid->GetFont().Bold();  // changed values are drawn bold
      widest = std::max(widest, grid->GetTextExtent((*it)->GetLabel()).x);
      int w = 0, h = 0;
      grid->GetTextExtent((*it)->GetLabel(), &w, &h, nullptr, nullptr, &bold);
      widest = std::max(widest, w);
    }
    // Room for the group indentation beside the name, but never so much
    // that the values, which are what one reads and edits, disappear; the
    // description box below names the selected item in full.
    grid->SetSplitterPosition(std::min(widest + FromDIP(40), grid->GetClientSize().x * 3 / 5));
  });
  // Clears the modified marks so the starting values are not drawn bold; only later edits and
  // Refresh changes are marked.
  grid_->GetGrid()->ClearModifiedStatus();

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(choice_, 0, wxEXPAND | wxALL, 2);
  sizer->Add(grid_, 1, wxEXPAND);
  SetSizer(sizer);

  // The edit is applied once the grid has finished handling it.
  grid_->Bind(wxEVT_PG_CHANGED, [this](wxPropertyGridEvent&) { CallAfter([this] { ApplyEdits(); }); });
}

// Null when no property has the item's name; both ApplyEdits and Refresh skip such an item.
wxPGProperty* PropertiesPane::Item(const PropertyItem& item) const { return grid_->GetProperty(ToWx(item.name)); }

// Writes every project item, not only the one edited, then notifies on_edited_ once.
void PropertiesPane::ApplyEdits() {
  for (const PropertyItem& item : items_.project) {
    wxPGProperty* p = Item(item);
    if (!p) continue;
    switch (item.editor) {
      case PropertyEditor::kChoice: ApplyChoice(variables_, item.name, FromWx(p->GetValueAsString())); break;
      case PropertyEditor::kFolder:
      case PropertyEditor::kText:
        // Folder values pass through PathFromWx into system form; plain text goes in as typed.
        variables_.WriteText(item.name, item.editor == PropertyEditor::kFolder ? PathFromWx(p->GetValueAsString())
                                                                               : FromWx(p->GetValueAsString()));
        break;
      case PropertyEditor::kFlag: variables_.WriteNumber(item.name, p->GetValue().GetBool() ? 1 : 0); break;
      case PropertyEditor::kColour: {
        wxColour c;
        // The variant is read into a colour and packed back into the variables' BGR form with
        // ColourBgr.
        c << p->GetValue();
        ApplyNumber(variables_, item.name, ColourBgr(c.Red(), c.Green(), c.Blue()));
        break;
      }
      case PropertyEditor::kNumber: ApplyNumber(variables_, item.name, p->GetValue().GetLong()); break;
      case PropertyEditor::kReadOnly: break;
    }
  }
  if (on_edited_) on_edited_();
}

bool PropertiesPane::Refresh(bool reset_selection) {
  if (reset_selection) {
    // Choice entry 0 is the only page the selector offers.
    choice_->SetSelection(0);
    Layout();
  }
  bool changed = false;
  for (const PropertyItem& item : items_.project) {
    wxPGProperty* p = Item(item);
    const ProjectVariable* v = variables_.Current(item.name);
    if (!p || !v) continue;
    switch (item.editor) {
      case PropertyEditor::kChoice: {
        // ChoiceForNumber maps the variable's number to an entry; when it finds none, the property
        // is left untouched and does not count as changed.
        const auto entry = ChoiceForNumber(*v);
        if (!entry) break;
        const wxString text = ToWx(*entry);
        if (p->GetValueAsString() != text) {
          changed = true;
          // Marking the property modified draws it bold, showing that the value came from the
          // variables and not from the user.
          p->SetModifiedStatus(true);
          // The installer type can name a type its list does not offer yet.
          if (p->GetChoices().Index(text) == wxNOT_FOUND) p->AddChoice(text);
          p->SetValueFromString(text);
        }
        break;
      }
      case PropertyEditor::kColour: {
        wxColour c;
        c << p->GetValue();
        // The comparison is made in BGR form, so a colour that already matches is not rewritten.
        if (ColourBgr(c.Red(), c.Green(), c.Blue()) != v->number) {
          p->SetValue(WXVARIANT(ToColour(v->number)));
          changed = true;
        }
        break;
      }
      case PropertyEditor::kFlag:
        if (p->GetValue().GetBool() != (v->number != 0)) {
          p->SetValue(v->number != 0);
          changed = true;
        }
        break;
      case PropertyEditor::kNumber:
        if (p->GetValue().GetLong() != v->number) {
          p->SetValue(static_cast<long>(v->number));
          changed = true;
        }
        break;
      case PropertyEditor::kFolder:
      case PropertyEditor::kText:
      {
        // A text always counts as changed; only a real difference is marked.
        const wxString text = item.editor == PropertyEditor::kFolder ? PathToWx(v->value) : ToWx(v->value);
        if (p->GetValueAsString() != text) {
          p->SetValue(text);
          p->SetModifiedStatus(true);
        }
        changed = true;
        break;
      }
      case PropertyEditor::kReadOnly: break;
    }
  }
  grid_->Refresh();
  // True when any choice, colour, flag or number differed, and always true when there is at least
  // one text or folder item.
  return changed;
}

}  // namespace bw::builder::ui
