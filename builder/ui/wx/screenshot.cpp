#include "builder/ui/wx/screenshot.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/window.h>

#if defined(BW_HAVE_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace bw::builder::ui {

bool SaveWindowPng(wxWindow* window, const wxString& path) {
#if !wxUSE_LIBPNG
  // A toolkit built without PNG (the Windows one) cannot write the picture.
  (void)window;
  (void)path;
  return false;
#else
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  const wxRect rect = window->GetScreenRect();
#if defined(BW_HAVE_X11)
  // On GTK 3 the toolkit's screen context keeps handing back the first
  // picture it took in a process, so a second shot would show the first
  // window again: the pixels are read from the X server itself.
  if (Display* display = XOpenDisplay(nullptr)) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y,
                              static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height), AllPlanes,
                              ZPixmap);
    if (image != nullptr) {
      wxImage picture(rect.width, rect.height);
      for (int y = 0; y < rect.height; ++y)
        for (int x = 0; x < rect.width; ++x) {
          const unsigned long pixel = XGetPixel(image, x, y);
          picture.SetRGB(x, y, static_cast<unsigned char>(pixel >> 16), static_cast<unsigned char>(pixel >> 8),
                         static_cast<unsigned char>(pixel));
        }
      XDestroyImage(image);
      XCloseDisplay(display);
      return picture.SaveFile(path, wxBITMAP_TYPE_PNG);
    }
    XCloseDisplay(display);
  }
#endif
  wxBitmap bitmap(rect.GetSize());
  {
    wxScreenDC screen;
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
  }
  return bitmap.SaveFile(path, wxBITMAP_TYPE_PNG);
#endif
}

}  // namespace bw::builder::ui
