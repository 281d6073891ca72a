// The parts of the platform layer that talk to X11 directly: the window's
// background colour, the display mode through XRandR, and the connection the
// message loop waits on.
//
// A display mode on X11 belongs to the monitor (a CRTC of XRandR), not to the
// program, and a change outlives the program; so the user's mode is recorded
// when it is first changed and RestoreMonitorMode puts it back. X11 has no
// way to change the colour depth of a running server: only the size changes.
// X errors from the mode calls are caught here, since the default handler
// would end the program and the change is only a wish.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <vector>

#include "platform/sdl/PlatformInternal.h"

namespace Platform {

namespace {

bool XWindowOf(SDL_Window* window, Display*& display, Window& xwindow) {
  if (!window) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display = info.info.x11.display;
  xwindow = info.info.x11.window;
  return true;
}

// The user's mode of the monitor that was switched, and the screen's size.
struct UserMode {
  bool recorded = false;
  Display* display = nullptr;
  Window root = 0;
  RRCrtc crtc = 0;
  RRMode mode = 0;
  int x = 0, y = 0;
  Rotation rotation = RR_Rotate_0;
  std::vector<RROutput> outputs;
  int screenWidth = 0, screenHeight = 0, screenWidthMm = 0, screenHeightMm = 0;
};
UserMode userMode;

// Collects X errors instead of ending the program, around one change.
int xErrors = 0;
int CountXError(Display*, XErrorEvent*) {
  ++xErrors;
  return 0;
}
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);
    xErrors = 0;
    previous_ = XSetErrorHandler(CountXError);
  }
  ~XErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }

 private:
  Display* display_;
  int (*previous_)(Display*, XErrorEvent*);
};

bool HasRandR12(Display* display) {
  int event, error, major = 0, minor = 0;
  return XRRQueryExtension(display, &event, &error) && XRRQueryVersion(display, &major, &minor) &&
         (major > 1 || (major == 1 && minor >= 2));
}

// The CRTC that shows the point (x, y) of the root window, or else the
// first one in use.
RRCrtc CrtcAt(Display* display, XRRScreenResources* resources, int x, int y) {
  RRCrtc first = 0;
  for (int i = 0; i < resources->ncrtc; ++i) {
    XRRCrtcInfo* info = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
    if (!info) continue;
    const bool inUse = info->mode != None && info->noutput > 0;
    const bool shows = x >= info->x && y >= info->y && x < info->x + int(info->width) &&
                       y < info->y + int(info->height);
    XRRFreeCrtcInfo(info);
    if (inUse && shows) return resources->crtcs[i];
    if (inUse && !first) first = resources->crtcs[i];
  }
  return first;
}

// A mode of width x height that the output offers, or None.
RRMode OfferedMode(Display* display, XRRScreenResources* resources, RROutput output, int width,
                   int height) {
  XRROutputInfo* info = XRRGetOutputInfo(display, resources, output);
  if (!info) return None;
  RRMode found = None;
  for (int i = 0; i < info->nmode && found == None; ++i)
    for (int k = 0; k < resources->nmode; ++k) {
      const XRRModeInfo& mode = resources->modes[k];
      if (mode.id == info->modes[i] && int(mode.width) == width && int(mode.height) == height) {
        found = mode.id;
        break;
      }
    }
  XRRFreeOutputInfo(info);
  return found;
}

// Sizes the screen to the box of all CRTCs in use, as a mode change by hand
// does, keeping the screen's pixel density.
void FitScreenToMonitors(Display* display, Window root) {
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
  if (!resources) return;
  int width = 0, height = 0;
  for (int i = 0; i < resources->ncrtc; ++i) {
    XRRCrtcInfo* info = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
    if (!info) continue;
    if (info->mode != None) {
      width = std::max(width, info->x + int(info->width));
      height = std::max(height, info->y + int(info->height));
    }
    XRRFreeCrtcInfo(info);
  }
  XRRFreeScreenResources(resources);
  if (width > 0 && height > 0 && userMode.screenWidth > 0 && userMode.screenHeight > 0)
    XRRSetScreenSize(display, root, width, height,
                     userMode.screenWidthMm * width / userMode.screenWidth,
                     userMode.screenHeightMm * height / userMode.screenHeight);
}

// An 8-bit channel value scaled into the bits of mask.
unsigned long ChannelBits(unsigned long mask, int value) {
  if (!mask) return 0;
  int shift = 0, bits = 0;
  while (!((mask >> shift) & 1)) ++shift;
  while ((mask >> (shift + bits)) & 1) ++bits;
  const unsigned long top = (1ul << bits) - 1;
  return ((static_cast<unsigned long>(value) * top + 127) / 255) << shift;
}

}  // namespace

int ConnectionFd(SDL_Window* window) {
  Display* display;
  Window xwindow;
  return XWindowOf(window, display, xwindow) ? ConnectionNumber(display) : -1;
}

void SetBackgroundColour(SDL_Window* window, int red, int green, int blue) {
  Display* display;
  Window xwindow;
  if (!XWindowOf(window, display, xwindow)) return;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, xwindow, &attributes)) return;
  unsigned long pixel;
  const Visual* visual = attributes.visual;
  if (visual->c_class == TrueColor || visual->c_class == DirectColor) {
    // SDL gives a DirectColor window a colormap of its own with every cell
    // taken (for gamma ramps, linear here), so XAllocColor finds none: the
    // pixel is made from the channel masks.
    pixel = ChannelBits(visual->red_mask, red) | ChannelBits(visual->green_mask, green) |
            ChannelBits(visual->blue_mask, blue);
  } else {
    XColor colour{};
    colour.red = static_cast<unsigned short>(red * 257);
    colour.green = static_cast<unsigned short>(green * 257);
    colour.blue = static_cast<unsigned short>(blue * 257);
    colour.flags = DoRed | DoGreen | DoBlue;
    if (!XAllocColor(display, attributes.colormap, &colour)) return;
    pixel = colour.pixel;
  }
  XSetWindowBackground(display, xwindow, pixel);
  XClearWindow(display, xwindow);
  XFlush(display);
}

bool SwitchMonitorMode(SDL_Window* window, int width, int height, std::string& why) {
  Display* display;
  Window xwindow;
  XWindowAttributes attributes;
  if (!XWindowOf(window, display, xwindow) || !XGetWindowAttributes(display, xwindow, &attributes)) {
    why = "the window is not an X11 one";
    return false;
  }
  if (!HasRandR12(display)) {
    why = "the X server has no XRandR 1.2";
    return false;
  }
  const Window root = attributes.root;
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display, xwindow, root, 0, 0, &x, &y, &child);

  XErrorTrap trap(display);
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
  if (!resources) {
    why = "XRandR gives no screen resources";
    return false;
  }
  const RRCrtc crtc = CrtcAt(display, resources, x, y);
  XRRCrtcInfo* info = crtc ? XRRGetCrtcInfo(display, resources, crtc) : nullptr;
  const RRMode mode =
      info && info->noutput > 0 ? OfferedMode(display, resources, info->outputs[0], width, height) : None;
  bool switched = mode != None;
  if (!switched) why = "the monitor offers no such mode";
  if (mode != None && mode != info->mode) {
    if (!userMode.recorded) {
      Window unusedRoot;
      int unusedX, unusedY;
      unsigned screenWidth, screenHeight, border, depth;
      XGetGeometry(display, root, &unusedRoot, &unusedX, &unusedY, &screenWidth, &screenHeight,
                   &border, &depth);
      const int screen = XScreenNumberOfScreen(attributes.screen);
      userMode = {true,
                  display,
                  root,
                  crtc,
                  info->mode,
                  info->x,
                  info->y,
                  info->rotation,
                  std::vector<RROutput>(info->outputs, info->outputs + info->noutput),
                  int(screenWidth),
                  int(screenHeight),
                  DisplayWidthMM(display, screen),
                  DisplayHeightMM(display, screen)};
    }
    const Status status = XRRSetCrtcConfig(display, resources, crtc, CurrentTime, info->x, info->y,
                                           mode, info->rotation, info->outputs, info->noutput);
    XSync(display, False);
    if (status != RRSetConfigSuccess || xErrors > 0) {
      switched = false;
      why = "the X server refused the mode";
    } else {
      FitScreenToMonitors(display, root);
    }
  }
  if (info) XRRFreeCrtcInfo(info);
  XRRFreeScreenResources(resources);
  return switched;
}

int MonitorRefreshRate(SDL_Window* window) {
  Display* display;
  Window xwindow;
  if (!XWindowOf(window, display, xwindow) || !HasRandR12(display)) return 0;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, xwindow, &attributes)) return 0;
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display, xwindow, attributes.root, 0, 0, &x, &y, &child);
  XErrorTrap trap(display);
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, attributes.root);
  if (!resources) return 0;
  int rate = 0;
  const RRCrtc crtc = CrtcAt(display, resources, x, y);
  if (XRRCrtcInfo* info = crtc ? XRRGetCrtcInfo(display, resources, crtc) : nullptr) {
    for (int k = 0; k < resources->nmode; ++k) {
      const XRRModeInfo& mode = resources->modes[k];
      if (mode.id != info->mode) continue;
      // A frame is hTotal x vTotal pixel clocks; a double-scanned mode
      // sends each line twice, an interlaced one half the lines a field.
      double lines = mode.vTotal;
      if (mode.modeFlags & RR_DoubleScan) lines *= 2;
      if (mode.modeFlags & RR_Interlace) lines /= 2;
      if (mode.hTotal > 0 && lines > 0)
        rate = int(double(mode.dotClock) / (double(mode.hTotal) * lines) + 0.5);
    }
    XRRFreeCrtcInfo(info);
  }
  XRRFreeScreenResources(resources);
  return rate;
}

void RestoreMonitorMode() {
  if (!userMode.recorded) return;
  UserMode mode = userMode;
  userMode = {};
  Display* display = mode.display;
  XErrorTrap trap(display);
  // The screen grows back first, so that the user's mode fits in it.
  XRRSetScreenSize(display, mode.root, mode.screenWidth, mode.screenHeight, mode.screenWidthMm,
                   mode.screenHeightMm);
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, mode.root);
  if (!resources) return;
  XRRSetCrtcConfig(display, resources, mode.crtc, CurrentTime, mode.x, mode.y, mode.mode,
                   mode.rotation, mode.outputs.data(), int(mode.outputs.size()));
  XRRFreeScreenResources(resources);
}

}  // namespace Platform
