#include "builder/ui/wx/task_dialog.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/collpane.h>
#include <wx/commandlinkbutton.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <algorithm>

#include "builder/ui/wx/wx_text.h"

namespace bw::builder::ui {
namespace {

// Width of the text column when the question names none, in dialog units.
constexpr int kDefaultWidth = 260;

wxArtID ArtOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kInformation: return wxART_INFORMATION;
    case MessageIcon::kWarning: return wxART_WARNING;
    case MessageIcon::kError: return wxART_ERROR;
    case MessageIcon::kNone: break;
  }
  return {};
}

long MessageBoxIconOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kInformation: return wxICON_INFORMATION;
    case MessageIcon::kWarning: return wxICON_WARNING;
    case MessageIcon::kError: return wxICON_ERROR;
    case MessageIcon::kNone: break;
  }
  return wxICON_NONE;
}

wxStaticBitmap* IconOf(wxWindow* parent, MessageIcon icon, const wxArtClient& client) {
  if (icon == MessageIcon::kNone) return nullptr;
  return new wxStaticBitmap(parent, wxID_ANY, wxArtProvider::GetBitmapBundle(ArtOf(icon), client));
}

wxStaticText* WrappedText(wxWindow* parent, const wxString& text, int width) {
  auto* label = new wxStaticText(parent, wxID_ANY, wxControl::EscapeMnemonics(text));
  label->Wrap(width);
  return label;
}

}  // namespace

TaskDialog::TaskDialog(wxWindow* parent, const HostQuestion& q)
    : wxDialog(parent, wxID_ANY, ToWx(q.title), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
  // The named width is the whole dialog's; the texts get what the icon and
  // the margins leave of it.
  const int border = FromDIP(12);
  const wxSize icon_size = wxArtProvider::GetSizeHint(wxART_MESSAGE_BOX, this);
  const int width = ConvertDialogToPixels(wxSize(q.width > 0 ? q.width : kDefaultWidth, 0)).x;
  const int text_width = std::max(FromDIP(200), width - icon_size.x - 3 * border);

  auto* top = new wxBoxSizer(wxVERTICAL);

  // The main area: icon beside instruction, content and expander.
  auto* main = new wxBoxSizer(wxHORIZONTAL);
  if (wxStaticBitmap* icon = IconOf(this, q.icon, wxART_MESSAGE_BOX)) {
    main->Add(icon, 0, wxRIGHT, border);
  } else {
    main->AddSpacer(0);
  }
  auto* texts = new wxBoxSizer(wxVERTICAL);
  if (!q.instruction.empty()) {
    wxStaticText* instruction =
        new wxStaticText(this, wxID_ANY, wxControl::EscapeMnemonics(SentenceToWx(q.instruction)));
    wxFont font = instruction->GetFont();
    font.SetFractionalPointSize(font.GetFractionalPointSize() * 1.2);
    font.MakeBold();
    instruction->SetFont(font);
    instruction->Wrap(text_width);
    texts->Add(instruction, 0, wxBOTTOM, border / 2);
  }
  if (!q.content.empty()) texts->Add(WrappedText(this, SentenceToWx(q.content), text_width), 0, wxBOTTOM, border / 2);
  if (!q.expanded_text.empty()) {
    const wxString collapsed = ToWx(q.collapsed_label);
    const wxString expanded = ToWx(q.expanded_label.empty() ? q.collapsed_label : q.expanded_label);
    expander_ = new wxCollapsiblePane(this, wxID_ANY, collapsed, wxDefaultPosition, wxDefaultSize,
                                      wxCP_DEFAULT_STYLE | wxCP_NO_TLW_RESIZE);
    expander_label_ = collapsed;
    wxWindow* pane = expander_->GetPane();
    auto* pane_sizer = new wxBoxSizer(wxVERTICAL);
    pane_sizer->Add(WrappedText(pane, SentenceToWx(q.expanded_text), text_width - border), 0, wxLEFT | wxTOP,
                    border / 2);
    pane->SetSizer(pane_sizer);
    expander_->Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, [this, collapsed, expanded](wxCollapsiblePaneEvent&) {
      expander_label_ = expander_->IsExpanded() ? expanded : collapsed;
      expander_->SetLabel(expander_label_);
      // The dialog grows and shrinks with the area; the width stays.
      Layout();
      SetSize(wxSize(GetSize().x, GetSizer()->GetMinSize().y + (GetSize().y - GetClientSize().y)));
    });
    texts->Add(expander_, 0, wxEXPAND);
  }
  main->Add(texts, 1, wxEXPAND);
  top->Add(main, 0, wxEXPAND | wxALL, border);

  // The command links, indented under the texts as the instruction is.
  wxButton* default_button = nullptr;
  if (!q.links.empty()) {
    auto* links = new wxBoxSizer(wxVERTICAL);
    for (const CommandLink& link : q.links) {
      auto* button = new wxCommandLinkButton(this, wxID_ANY, ToWx(link.text), wxString(), wxDefaultPosition,
                                             wxDefaultSize, wxBU_LEFT);
      // The generic link always keeps a line for its note; without a note
      // the button shows the main text alone, centred in its height.
      button->wxButton::SetLabel(button->GetMainLabel());
      button->Enable(link.enabled);
      const int32_t id = link.id;
      button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { Finish(id); });
      links_[id] = button;
      links->Add(button, 0, wxEXPAND | wxBOTTOM, FromDIP(2));
      if (link.id == q.default_id && link.enabled) default_button = button;
    }
    auto* indented = new wxBoxSizer(wxHORIZONTAL);
    indented->AddSpacer(icon_size.x + border);
    indented->Add(links, 1);
    top->Add(indented, 0, wxEXPAND | wxLEFT | wxRIGHT, border);
  }

  top->Add(new wxStaticLine(this), 0, wxEXPAND | wxTOP, border);
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
  cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(kAnswerCancel); });
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(cancel);
  top->Add(buttons, 0, wxEXPAND | wxALL, border);

  if (!q.footer.empty()) {
    top->Add(new wxStaticLine(this), 0, wxEXPAND);
    auto* footer = new wxBoxSizer(wxHORIZONTAL);
    if (wxStaticBitmap* icon = IconOf(this, q.footer_icon, wxART_OTHER)) footer->Add(icon, 0, wxRIGHT, border / 2);
    footer->Add(WrappedText(this, ToWx(q.footer), width - 2 * border - FromDIP(24)), 1);
    top->Add(footer, 0, wxEXPAND | wxALL, border);
  }

  // Closing the window is cancelling it.
  SetEscapeId(wxID_CANCEL);
  if (!default_button) default_button = cancel;
  default_button->SetDefault();
  SetDefaultItem(default_button);
  default_button->SetFocus();

  SetSizer(top);
  top->SetMinSize(wxSize(width, -1));
  Fit();
  CentreOnParent();
  // GTK settles the buttons' and wrapped texts' sizes only once the dialog
  // is on screen, and they come out taller than asked before: fit again
  // then, so the last lines of the footer are not cut off.
  Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
    e.Skip();
    if (e.IsShown()) CallAfter([this] { Fit(); });
  });
}

wxButton* TaskDialog::link(int32_t id) const {
  const auto found = links_.find(id);
  return found == links_.end() ? nullptr : found->second;
}

void TaskDialog::Finish(int32_t answer) {
  answer_ = answer;
  EndModal(answer == kAnswerCancel ? wxID_CANCEL : wxID_OK);
}

int32_t ShowTaskDialog(wxWindow* parent, const HostQuestion& question) {
  if (question.buttons == QuestionButtons::kYesNo) {
    // The toolkit's own message box code, with real buttons that behave like
    // every other dialog's (a default item that Enter presses).
    wxGenericMessageDialog box(parent, SentenceToWx(question.instruction), ToWx(question.title),
                               wxYES_NO | MessageBoxIconOf(question.icon));
    switch (box.ShowModal()) {
      case wxID_YES: return kAnswerYes;
      case wxID_NO: return kAnswerNo;
      default: return kAnswerCancel;
    }
  }
  TaskDialog dialog(parent, question);
  dialog.ShowModal();
  return dialog.answer();
}

void ShowLibraryErrorDialog(wxWindow* parent, const LibraryErrorReport& report) {
  HostQuestion question;
  question.title = report.kTitle;
  question.instruction = report.Instruction();
  question.content = report.kContent;
  question.icon = MessageIcon::kInformation;
  question.expanded_text = report.ExpandedText();
  question.collapsed_label = report.kCollapsedLabel;
  question.expanded_label = report.kExpandedLabel;
  question.width = report.kWidth;
  ShowTaskDialog(parent, question);
}

}  // namespace bw::builder::ui
