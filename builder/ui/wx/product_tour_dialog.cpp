/*
 * Shows a four-page modal tour in which each page pairs a title and a text with a picture drawn at
 * run time. Painter maps coordinates on a fixed 240 x 170 canvas to pixels scaled by the window's
 * DPI factor, and each Draw function builds one picture from its boxes, folders, arrows and
 * labels. PagePicture renders a page's picture into a bitmap. ProductTourDialog sizes its text
 * area for the longest page, and ShowPage swaps the title, text, step line and picture and moves
 * the default button. The check box reports each change through the callback, and ShowProductTour
 * returns the box's final value.
 */
#include "builder/ui/wx/product_tour_dialog.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <algorithm>
#include <array>

namespace bw::builder::ui {
namespace {

// The pictures are drawn on a 240 x 170 canvas and scaled to the screen.
constexpr int kCanvasWidth = 240;
constexpr int kCanvasHeight = 170;

// The palette all pictures share; the lighter and darker shades come from ChangeLightness on these
// colours.
const wxColour kFolderYellow(0xF2, 0xC1, 0x4E);
const wxColour kFolderEdge(0xB8, 0x86, 0x1B);
const wxColour kInk(0x33, 0x3D, 0x47);
const wxColour kAccent(0x2D, 0x7D, 0xD2);
const wxColour kBoxBrown(0xC8, 0x9B, 0x62);
const wxColour kGood(0x3C, 0xA5, 0x5C);
const wxColour kBad(0xD0, 0x45, 0x3A);

// Draws at canvas coordinates; `s` turns them into pixels.
struct Painter {
  wxDC& dc;
  double s;

  // Rounds to the nearest pixel: at scale 1.5, a canvas value of 45 gives 67.5 + 0.5 = 68.0, so
  // 68.
  int P(double v) const { return static_cast<int>(v * s + 0.5); }
  void Box(double x, double y, double w, double h, const wxColour& fill, const wxColour& edge, double r = 3) {
    dc.SetBrush(wxBrush(fill));
    // The outline never drops below one pixel; at scale 1, P(1.5) gives 2.
    dc.SetPen(wxPen(edge, std::max(1, P(1.5))));
    // The corner radius is scaled but not rounded, since DrawRoundedRectangle takes it as a
    // double.
    dc.DrawRoundedRectangle(P(x), P(y), P(w), P(h), r * s);
  }
  void Folder(double x, double y, double w, double h, const wxString& label) {
    // The tab is drawn first, 45% wide and 30% tall. The body starts 15% down and covers the tab's
    // lower half, so only the top of the tab shows above it.
    Box(x, y, w * 0.45, h * 0.3, kFolderYellow, kFolderEdge);
    Box(x, y + h * 0.15, w, h * 0.85, kFolderYellow, kFolderEdge);
    // The label is centred under the folder, 6 canvas units below its bottom edge.
    Text(label, x + w / 2, y + h + 6, true);
  }
  void Package(double x, double y, double w, double h) {
    Box(x, y, w, h, kBoxBrown, kBoxBrown.ChangeLightness(70), 2);
    // The tape strip starts at 42% and is 16% wide, so its centre falls at 0.42 + 0.08 = 50% of
    // the box; radius 0 gives it square corners.
    Box(x + w * 0.42, y, w * 0.16, h, kBoxBrown.ChangeLightness(80), kBoxBrown.ChangeLightness(70), 0);
    Text("archive", x + w / 2, y + h + 6, true);
  }
  void Arrow(double x1, double y, double x2) {
    dc.SetPen(wxPen(kAccent, P(3)));
    // The shaft stops 6 units short of the tip, inside the arrowhead, which reaches back 9 units
    // from x2 and 6 units above and below y.
    dc.DrawLine(P(x1), P(y), P(x2 - 6), P(y));
    dc.SetBrush(wxBrush(kAccent));
    dc.SetPen(wxPen(kAccent, 1));
    const wxPoint head[] = {{P(x2), P(y)}, {P(x2 - 9), P(y - 6)}, {P(x2 - 9), P(y + 6)}};
    dc.DrawPolygon(3, head);
  }
  // Centred on cx when `centred`, else starting there; below y, or around
  // y when `middle`.
  void Text(const wxString& text, double cx, double y, bool centred, bool middle = false) {
    // The point size follows the scale with a floor of 6: scale 1 gives 8.5 points, and any scale
    // below about 0.7 gives 6.
    wxFont font(wxFontInfo(std::max(6.0, 8.5 * s)));
    dc.SetFont(font);
    dc.SetTextForeground(kInk);
    const wxSize size = dc.GetTextExtent(text);
    // The offsets use the measured pixel extent, so centring is done after the canvas point has
    // been turned into pixels.
    dc.DrawText(text, centred ? P(cx) - size.x / 2 : P(cx), middle ? P(y) - size.y / 2 : P(y));
  }
  void CheckBox(double x, double y, bool checked) {
    // A 10 x 10 white box; when checked, a two-stroke tick is drawn over it in the good colour.
    Box(x, y, 10, 10, *wxWHITE, kInk, 1);
    if (!checked) return;
    dc.SetPen(wxPen(kGood, P(2)));
    dc.DrawLine(P(x + 2), P(y + 5), P(x + 4.5), P(y + 8));
    dc.DrawLine(P(x + 4.5), P(y + 8), P(x + 8.5), P(y + 2));
  }
};

void DrawFolders(Painter& p) {
  // The arrow runs from 100 to 140, inside the gap between the first folder's right edge (22 + 70
  // = 92) and the second folder's left edge (148).
  p.Folder(22, 45, 70, 55, "Source (old)");
  p.Folder(148, 45, 70, 55, "Target (new)");
  p.Arrow(100, 75, 140);
}

// A white frame holding three coloured group headers, each followed by its rows of check box, name
// bar and shorter detail bar.
void DrawAnalysis(Painter& p) {
  p.Box(20, 10, 200, 150, *wxWHITE, kInk.ChangeLightness(150), 2);
  const struct {
    const char* group;
    wxColour colour;
    int rows;
  } groups[] = {{"Changed files", kAccent, 2}, {"New files", kGood, 2}, {"Deleted files", kBad, 1}};
  // y walks down the frame: a 16-unit header plus 4 units of gap, 15 units per row and 3 between
  // groups. The headers land at 16, 69 and 122, and the last group ends at 160, the frame's bottom
  // edge (10 + 150).
  double y = 16;
  // row counts across all groups. Row 3, the second "New files" row, is drawn unchecked, and row %
  // 3 shortens the name bar by 0, 12 or 24 units.
  int row = 0;
  for (const auto& g : groups) {
    p.Box(26, y, 188, 16, g.colour.ChangeLightness(170), g.colour, 1);
    p.Text(g.group, 32, y + 8, false, true);
    y += 20;
    for (int i = 0; i < g.rows; ++i, ++row) {
      p.CheckBox(32, y, row != 3);
      p.Box(48, y + 2, 90 - 12.0 * (row % 3), 6, kInk.ChangeLightness(170), kInk.ChangeLightness(170), 1);
      p.Box(160, y + 2, 40, 6, kInk.ChangeLightness(185), kInk.ChangeLightness(185), 1);
      y += 15;
    }
    y += 3;
  }
}

void DrawBuild(Painter& p) {
  // The old and new folders are stacked on the left, with the arrow between them pointing into the
  // archive.
  p.Folder(14, 30, 46, 36, "old");
  p.Folder(14, 100, 46, 36, "new");
  p.Arrow(70, 83, 120);
  p.Package(136, 55, 80, 56);
}

void DrawDeploy(Painter& p) {
  // Archive, arrow, installer window, arrow and machine are placed left to right along the line y
  // ≈ 81.
  p.Package(8, 62, 52, 38);
  p.Arrow(64, 81, 90);
  // The installer's window with its progress bar.
  p.Box(96, 50, 64, 56, *wxWHITE, kInk);
  p.Box(96, 50, 64, 11, kAccent, kInk, 0);
  p.Box(104, 84, 48, 8, *wxWHITE, kInk, 1);
  p.Box(104, 84, 30, 8, kGood, kInk, 1);
  p.Text("installer", 128, 112, true);
  p.Arrow(166, 81, 186);
  // The user's machine.
  p.Box(190, 62, 38, 28, kInk.ChangeLightness(160), kInk);
  p.Box(203, 90, 12, 8, kInk.ChangeLightness(130), kInk, 0);
  p.Text("updated", 209, 112, true);
}

struct Page {
  const char* title;
  const char* text;
  void (*draw)(Painter&);
};

// Exactly kPageCount pages, the same count ShowPage clamps to and the step line shows.
const std::array<Page, ProductTourDialog::kPageCount> kPages = {{
    {"1. Choose two folders",
     "Pick the folder of the version your users have now (the source) and the folder of the version they "
     "should get (the target), in the folder views or with the folder selection on the Home ribbon.",
     DrawFolders},
    {"2. Analyze and review",
     "Analyze compares the two folders and sorts every item into its group: changed, new, deleted, moved and "
     "unchanged. Review the list, and clear the check box of anything that must stay out of the update.",
     DrawAnalysis},
    {"3. Build the archive",
     "Build writes the Brambleworth archive: only the differences between the two folders, compressed, "
     "so the update is a fraction of the new version's size.",
     DrawBuild},
    {"4. Deploy to your users",
     "Deploy wraps the archive in a self-extracting installer. On your users' machines it finds the old "
     "folder and turns it into an exact copy of the new one.",
     DrawDeploy},
}};

// The bitmap is the canvas times the DPI factor: at 1.5 it is 360 x 255 pixels.
wxBitmap PagePicture(const Page& page, wxWindow* window) {
  const double scale = window->GetDPIScaleFactor();
  wxBitmap bitmap(wxSize(static_cast<int>(kCanvasWidth * scale), static_cast<int>(kCanvasHeight * scale)));
  wxMemoryDC memory(bitmap);
  // The background is filled on the plain memory DC before the anti-aliasing wxGCDC draws over it.
  memory.SetBackground(wxBrush(wxColour(0xF4, 0xF7, 0xFB)));
  memory.Clear();
  {
    wxGCDC dc(memory);
    Painter painter{dc, scale};
    page.draw(painter);
  }
  // Deselecting releases the bitmap from the memory DC so it can be returned and shown.
  memory.SelectObject(wxNullBitmap);
  return bitmap;
}

}  // namespace

ProductTourDialog::ProductTourDialog(wxWindow* parent, bool do_not_show, std::function<void(bool)> changed)
    : wxDialog(parent, wxID_ANY, "Brambleworth Product Tour"), do_not_show_changed_(std::move(changed)) {
  const int border = FromDIP(12);
  const int text_width = FromDIP(280);
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* body = new wxBoxSizer(wxHORIZONTAL);
  // The first picture is drawn up front so the bitmap control has its size; ShowPage(0) then fills
  // the text labels.
  picture_ = new wxStaticBitmap(this, wxID_ANY, PagePicture(kPages[0], this));
  body->Add(picture_, 0, wxRIGHT, border);
  auto* texts = new wxBoxSizer(wxVERTICAL);
  title_ = new wxStaticText(this, wxID_ANY, wxString());
  title_->SetFont(title_->GetFont().Bold().Scaled(1.3f));
  texts->Add(title_, 0, wxBOTTOM, border);
  text_ = new wxStaticText(this, wxID_ANY, wxString());
  // The longest page sets the height, so the buttons never move.
  int tallest = 0;
  // Every page's text is wrapped at the fixed width and measured, and the tallest result becomes
  // the minimum height. ShowPage later wraps at the same width by reading GetMinSize().x.
  for (const Page& page : kPages) {
    text_->SetLabel(page.text);
    text_->Wrap(text_width);
    tallest = std::max(tallest, text_->GetBestSize().y);
  }
  text_->SetMinSize(wxSize(text_width, tallest));
  texts->Add(text_, 1);
  step_ = new wxStaticText(this, wxID_ANY, wxString());
  texts->Add(step_, 0, wxTOP, border);
  body->Add(texts, 1, wxEXPAND);
  top->Add(body, 1, wxEXPAND | wxALL, border);

  top->Add(new wxStaticLine(this), 0, wxEXPAND);
  auto* bottom = new wxBoxSizer(wxHORIZONTAL);
  do_not_show_ = new wxCheckBox(this, wxID_ANY, "Do not show at StartUp");
  do_not_show_->SetValue(do_not_show);
  bottom->Add(do_not_show_, 0, wxALIGN_CENTER_VERTICAL);
  bottom->AddStretchSpacer();
  previous_ = new wxButton(this, wxID_BACKWARD, "< &Previous");
  next_ = new wxButton(this, wxID_FORWARD, "&Next >");
  close_ = new wxButton(this, wxID_CANCEL, "&Close");
  bottom->Add(previous_, 0, wxRIGHT, border / 2);
  bottom->Add(next_, 0, wxRIGHT, border);
  bottom->Add(close_);
  top->Add(bottom, 0, wxEXPAND | wxALL, border);

  previous_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowPage(page_ - 1); });
  next_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowPage(page_ + 1); });
  close_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); });
  do_not_show_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
    if (do_not_show_changed_) do_not_show_changed_(event.IsChecked());
  });
  SetEscapeId(wxID_CANCEL);

  // page_ starts at -1, so this call passes the same-page check, and the labels are filled before
  // SetSizerAndFit measures the dialog.
  ShowPage(0);
  SetSizerAndFit(top);
  CentreOnParent();
}

void ProductTourDialog::ShowPage(int page) {
  // Out-of-range requests are clamped: Previous on page 0 asks for -1, gets 0, matches page_ and
  // returns without work.
  page = std::clamp(page, 0, kPageCount - 1);
  if (page == page_) return;
  page_ = page;
  const Page& shown = kPages[static_cast<size_t>(page)];
  title_->SetLabel(shown.title);
  text_->SetLabel(shown.text);
  // Wrapping again is needed because SetLabel replaces the wrapped text with the unwrapped text.
  text_->Wrap(text_->GetMinSize().x);
  step_->SetLabel(wxString::Format("Page %d of %d", page + 1, kPageCount));
  picture_->SetBitmap(PagePicture(shown, this));
  previous_->Enable(page > 0);
  next_->Enable(page + 1 < kPageCount);
  // Enter walks through the tour and, on its last page, ends it.
  wxButton* preferred = page + 1 < kPageCount ? next_ : close_;
  // Both the button's default flag and the dialog's default item are moved, and focus follows, so
  // Enter presses the button just chosen.
  preferred->SetDefault();
  SetDefaultItem(preferred);
  preferred->SetFocus();
  // The labels changed, so the sizers are laid out again within the height fixed by the
  // constructor.
  Layout();
}

// Reads the box at call time; ShowProductTour calls it after ShowModal returns, while the dialog
// still exists.
bool ProductTourDialog::do_not_show() const { return do_not_show_->GetValue(); }

bool ShowProductTour(wxWindow* parent, bool do_not_show, std::function<void(bool)> do_not_show_changed) {
  ProductTourDialog dialog(parent, do_not_show, std::move(do_not_show_changed));
  dialog.ShowModal();
  return dialog.do_not_show();
}

}  // namespace bw::builder::ui
