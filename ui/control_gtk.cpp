/*
 * Builds and drives the GTK versions of a form's controls. Build creates the widget for each
 * control kind, wraps it in an event box and puts that box on the parent GtkLayout at the form's
 * position. A transparent label gets no widget and is drawn by its parent through
 * PaintTransparentLabels. The setters keep the stored geometry, visibility and text in step with
 * the widgets and do nothing once Live reports the window gone. The signal handlers turn clicks,
 * edit-box key presses and finished page loads into the owning window's Raise calls. Drawing goes
 * through cairo and pango, styling through per-widget CSS.
 */
#include <algorithm>
#include <cstdio>
#include <utility>

#include "ui/form_gtk.h"
#include "ui/player_pages.h"
#include "ui/web_guard_gtk.h"

namespace plimsar {

namespace ui {

namespace {

// The styled push button's look, as on Windows: a flat blue face, darker while
// pressed.
constexpr Color kStyledFace = 0x2B7CD3;
constexpr Color kStyledPressed = 0x1B5AA0;
constexpr Color kStyledEdge = 0x174E8C;
// The styled button's face while it is disabled.
constexpr Color kDisabledFace = 0xA0A0A0;
// The etched frame of a group box.
constexpr Color kEtchShadow = 0xA0A0A0;
// Drawn one pixel inside the shadow so the frame looks cut into the face.
constexpr Color kEtchLight = 0xFFFFFF;
// The system's default GUI font: 9 points on a 96-dpi screen.
constexpr int kDefaultFontPixels = 12;

// A height is honoured only together with a face. A form with an empty face and height 20 still
// gets 12 pixels, as the Win32 side also takes the stock GUI font whenever the face is empty.
int FontPixels(const FontForm& font) {
  if (font.face.empty() || font.height <= 0) return kDefaultFontPixels;
  return font.height;
}

// The font's families for fontconfig: the form's face, then the desktop's sans
// serif (fontconfig substitutes an installed CJK face for the Chinese ones).
std::string FontFamilies(const FontForm& font) {
  // A face "X" gives "X,Sans".
  if (font.face.empty()) return "Sans";
  return Utf8Of(font.face) + ",Sans";
}

// The caller owns the description and frees it with pango_font_description_free, as DrawText does.
// The size is absolute, in pixels scaled by PANGO_SCALE, so 12 pixels becomes 12 * PANGO_SCALE.
PangoFontDescription* PangoFontOf(const FontForm& font) {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, FontFamilies(font).c_str());
  pango_font_description_set_absolute_size(description, FontPixels(font) * PANGO_SCALE);
  pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  return description;
}

}  // namespace

// The two marker values are checked before masking. Any other color keeps only its low 24 bits,
// which SetSourceColor and CssColor read as 0xRRGGBB.
Color Resolve(Color color, Color fallback) {
  if (color == kDefaultColor) return fallback;
  if (color == kButtonFaceColor) return kFaceColor;
  return color & 0xFFFFFF;
}

void SetSourceColor(cairo_t* cr, Color color) {
  // kStyledFace 0x2B7CD3 gives red 0x2B/255, green 0x7C/255 and blue 0xD3/255.
  cairo_set_source_rgb(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0);
}

std::string CssColor(Color color) {
  // "#", six hex digits and the terminating zero fill the eight bytes exactly, since the color is
  // masked to 24 bits first.
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%06X", static_cast<unsigned>(color & 0xFFFFFF));
  return buffer;
}

std::string CssFont(const FontForm& font) {
  std::string families;
  std::string all = FontFamilies(font);
  // Each comma-separated family is quoted, and the quoted names are joined with ", ", so "X,Sans"
  // becomes "\"X\", \"Sans\"". The last piece ends at all.size(). Start then moves one past the
  // size, which ends the loop.
  for (std::size_t start = 0; start <= all.size();) {
    std::size_t comma = all.find(',', start);
    if (comma == std::string::npos) comma = all.size();
    if (!families.empty()) families += ", ";
    families.append(1, '"').append(all, start, comma - start).append(1, '"');
    start = comma + 1;
  }
  return "font-family: " + families + "; font-size: " + std::to_string(FontPixels(font)) +
         "px; font-weight: " + (font.bold ? "bold" : "normal") + ";";
}

// The provider goes at application priority into this widget's own style context, so it overrides
// the theme for this widget only. The context holds its own reference, so ours is dropped at once.
// CSS parse errors are not reported.
void ApplyCss(GtkWidget* widget, const std::string& css) {
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

void DrawText(cairo_t* cr, const std::string& utf8, const FontForm& font, Color color, int width, bool wrap) {
  // An empty text draws nothing, not even the background of a layout.
  if (utf8.empty()) return;
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* description = PangoFontOf(font);
  pango_layout_set_font_description(layout, description);
  // Pango copies the description into the layout, so it can be freed straight away.
  pango_font_description_free(description);
  pango_layout_set_text(layout, utf8.c_str(), -1);
  if (wrap) {
    // The wrap width is at least one pixel, so a zero or negative allocation still gives a
    // positive width.
    pango_layout_set_width(layout, std::max(width, 1) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  SetSourceColor(cr, color);
  // The text starts at the top-left of the current cairo origin.
  cairo_move_to(cr, 0, 0);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

// Maps a GDK key value to the key codes that the Win32 edit box passes to RaiseKeyDown as wParam,
// so a key-down handler sees the same number on both toolkits. Letters give the upper-case code
// whatever their case: GDK_KEY_b and GDK_KEY_B both give 'B', 66. F1 to F24 run on from 0x70, so
// F5 gives 0x74. Any other key gives 0, which OnEditKey does not announce.
int VirtualKeyOf(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: return 13;
    case GDK_KEY_BackSpace: return 8;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab: return 9;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R: return 16;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R: return 17;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R: return 18;
    case GDK_KEY_Escape: return 27;
    case GDK_KEY_space: return 32;
    case GDK_KEY_Page_Up: return 33;
    case GDK_KEY_Page_Down: return 34;
    case GDK_KEY_End: return 35;
    case GDK_KEY_Home: return 36;
    case GDK_KEY_Left: return 37;
    case GDK_KEY_Up: return 38;
    case GDK_KEY_Right: return 39;
    case GDK_KEY_Down: return 40;
    case GDK_KEY_Insert: return 45;
    case GDK_KEY_Delete: return 46;
    default: break;
  }
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return static_cast<int>('A' + (keyval - GDK_KEY_a));
  if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return static_cast<int>('A' + (keyval - GDK_KEY_A));
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return static_cast<int>('0' + (keyval - GDK_KEY_0));
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return static_cast<int>(0x70 + (keyval - GDK_KEY_F1));
  return 0;
}

// A control is live while its window exists and it has either its own widget or, for a transparent
// label, the parent surface that draws it.
bool GtkFormControl::Live() const {
  return window_.exists_ && (outer_ != nullptr || surface_ != nullptr);
}

// Build put outer_ into a GtkLayout, so it is moved through that parent and resized by its size
// request. A transparent label has no widget to move and only asks its surface to repaint.
void GtkFormControl::Place() {
  if (!Live()) return;
  if (outer_) {
    gtk_layout_move(GTK_LAYOUT(gtk_widget_get_parent(outer_)), outer_, left_, top_);
    gtk_widget_set_size_request(outer_, width_, height_);
  } else {
    RepaintSurface();
  }
}

void GtkFormControl::RepaintSurface() {
  if (surface_) gtk_widget_queue_draw(surface_);
}

void GtkFormControl::SetVisible(bool visible) {
  if (!Live()) return;
  // Visible_ changes for both kinds; for a transparent label the repaint is the only effect on
  // screen.
  visible_ = visible;
  if (outer_) {
    gtk_widget_set_visible(outer_, visible);
  } else {
    RepaintSurface();
  }
}

void GtkFormControl::SetLeft(int left) {
  if (!Live()) return;
  left_ = left;
  Place();
}

void GtkFormControl::SetWidth(int width) {
  if (!Live()) return;
  // A negative width or height is stored as 0, since a size request of -1 would mean the widget's
  // natural size.
  width_ = std::max(width, 0);
  Place();
}

void GtkFormControl::SetHeight(int height) {
  if (!Live()) return;
  height_ = std::max(height, 0);
  Place();
}

// The edit box is read live from the entry, so typed text is seen. A web browser always gives an
// empty text, and other kinds give the last text set.
Text GtkFormControl::GetText() const {
  if (!Live()) return Text();
  if (form_.kind == ControlKind::kEdit) return TextOfUtf8(gtk_entry_get_text(GTK_ENTRY(inner_)));
  if (form_.kind == ControlKind::kWebBrowser) return Text();
  return text_;
}

void GtkFormControl::SetText(std::string_view text) {
  if (!Live()) return;
  switch (form_.kind) {
    // The entry itself holds the edit box's text, so text_ is not updated; GetText reads the
    // entry.
    case ControlKind::kEdit:
      gtk_entry_set_text(GTK_ENTRY(inner_), Utf8Of(text).c_str());
      break;
    case ControlKind::kPushButton:
    case ControlKind::kStyledButton:
      text_ = Text(text);
      gtk_button_set_label(GTK_BUTTON(inner_), Utf8Of(text).c_str());
      break;
    // Browser text is ignored; its page is set through SetAddress.
    case ControlKind::kWebBrowser:
      break;
    case ControlKind::kTransparentLabel:
      text_ = Text(text);
      RepaintSurface();
      break;
    // Labels, group boxes and picture boxes keep the text and redraw their widget.
    default:
      text_ = Text(text);
      gtk_widget_queue_draw(inner_);
      break;
  }
}

void GtkFormControl::SetAddress(std::string_view address) { SetPlayerAddress(address, {}); }

void GtkFormControl::SetPlayerAddress(std::string_view address, std::string_view referer) {
  if (!Live() || form_.kind != ControlKind::kWebBrowser) return;
  // Recorded before loading, because ShowCannotShow compares response URIs with it.
  address_ = Text(address);
  if (referer.empty()) {
    LoadGuarded(WEBKIT_WEB_VIEW(inner_), Utf8Of(address).c_str());
    return;
  }
  // The embedding page takes the referer as its own address, so the engine
  // asks for the player with that Referer and the player sees it as embedder.
  LoadGuarded(WEBKIT_WEB_VIEW(inner_), Utf8Of(referer).c_str(), EmbeddingPageHtml(Utf8Of(address)).c_str());
}

// The parent must be a GtkLayout, as gtk_layout_put needs. Left_, top_, width_, height_ and
// visible_ must already be set, since the box is placed and sized from them.
void GtkFormControl::Build(GtkWidget* parent) {
  if (form_.kind == ControlKind::kTransparentLabel) {
    // Only its text exists: the parent draws it over whatever lies behind.
    surface_ = parent;
    return;
  }
  switch (form_.kind) {
    case ControlKind::kGroupBox:
    case ControlKind::kPictureBox:
      inner_ = gtk_layout_new(nullptr, nullptr);
      g_signal_connect(inner_, "draw", G_CALLBACK(&GtkFormControl::OnPanelDraw), this);
      // Only picture boxes with picture bytes load an image. A decoding failure leaves picture_
      // null, and the box then shows just its back color.
      if (form_.kind == ControlKind::kPictureBox && form_.picture && form_.pictureSize > 0) {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        if (gdk_pixbuf_loader_write(loader, form_.picture, form_.pictureSize, nullptr) &&
            gdk_pixbuf_loader_close(loader, nullptr)) {
          picture_ = gdk_pixbuf_loader_get_pixbuf(loader);
          // The pixbuf belongs to the loader, so it is referenced before the loader is released.
          if (picture_) g_object_ref(picture_);
        } else {
          // The loader is closed on failure too, so it is finished before being released.
          gdk_pixbuf_loader_close(loader, nullptr);
        }
        g_object_unref(loader);
      }
      break;
    case ControlKind::kLabel:
      inner_ = gtk_drawing_area_new();
      g_signal_connect(inner_, "draw", G_CALLBACK(&GtkFormControl::OnLabelDraw), this);
      break;
    case ControlKind::kEdit: {
      inner_ = gtk_entry_new();
      // Zero width characters and the CSS minimum sizes of 0 let the entry shrink to the form's
      // size request instead of a width set by characters.
      gtk_entry_set_width_chars(GTK_ENTRY(inner_), 0);
      gtk_entry_set_text(GTK_ENTRY(inner_), Utf8Of(form_.text).c_str());
      std::string css = "entry { min-height: 0; min-width: 0; padding: 0 3px; border-radius: 0; " +
                        CssFont(form_.font);
      // Colors enter the CSS only when the form sets them, so unset ones keep the theme's.
      if (form_.textColor != kDefaultColor) css += " color: " + CssColor(Resolve(form_.textColor, kTextColor)) + ";";
      if (form_.backColor != kDefaultColor) {
        css += " background-color: " + CssColor(Resolve(form_.backColor, 0xFFFFFF)) + "; background-image: none;";
      }
      ApplyCss(inner_, css + " }");
      g_signal_connect(inner_, "key-press-event", G_CALLBACK(&GtkFormControl::OnEditKey), this);
      break;
    }
    case ControlKind::kPushButton:
    case ControlKind::kStyledButton: {
      inner_ = gtk_button_new_with_label(Utf8Of(form_.text).c_str());
      std::string css = "button { min-height: 0; min-width: 0; padding: 0; " + CssFont(form_.font);
      // The styled rules close the button block themselves and add :active and :disabled rules
      // after it, which is why only the other branch appends " }". Pressing darkens the face and
      // shifts the label one pixel right and down through the padding.
      if (form_.kind == ControlKind::kStyledButton) {
        css += " color: " + CssColor(Resolve(form_.textColor, 0xFFFFFF)) + "; background-image: none;" +
               " background-color: " + CssColor(Resolve(form_.backColor, kStyledFace)) + ";" +
               " border: 1px solid " + CssColor(kStyledEdge) + "; border-radius: 0; box-shadow: none;" +
               " text-shadow: none; outline-color: rgba(255,255,255,0.7); }" +
               " button:active { background-color: " + CssColor(kStyledPressed) + "; padding: 1px 0 0 1px; }" +
               " button:disabled { background-color: " + CssColor(kDisabledFace) + "; }";
      } else {
        if (form_.textColor != kDefaultColor) css += " color: " + CssColor(Resolve(form_.textColor, kTextColor)) + ";";
        css += " }";
      }
      ApplyCss(inner_, css);
      g_signal_connect(inner_, "clicked", G_CALLBACK(&GtkFormControl::OnButtonClicked), this);
      break;
    }
    case ControlKind::kWebBrowser: {
      auto* context = static_cast<WebKitWebContext*>(window_.toolkit_.WebContext());
      inner_ = NewGuardedWebView(context);
      WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(inner_));
      webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
      // These handlers track load failures, report finished documents and turn away responses the
      // engine cannot show.
      g_signal_connect(inner_, "load-changed", G_CALLBACK(&GtkFormControl::OnLoadChanged), this);
      g_signal_connect(inner_, "load-failed", G_CALLBACK(&GtkFormControl::OnLoadFailed), this);
      g_signal_connect(inner_, "decide-policy", G_CALLBACK(&GtkFormControl::OnDecidePolicy), this);
      break;
    }
    case ControlKind::kTransparentLabel:
      break;
  }
  // The event box has a visible window of its own, and with the button-press mask it receives
  // presses over the control.
  outer_ = gtk_event_box_new();
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(outer_), TRUE);
  gtk_widget_add_events(outer_, GDK_BUTTON_PRESS_MASK);
  gtk_container_add(GTK_CONTAINER(outer_), inner_);
  gtk_widget_show(inner_);
  gtk_layout_put(GTK_LAYOUT(parent), outer_, left_, top_);
  gtk_widget_set_size_request(outer_, width_, height_);
  gtk_widget_set_visible(outer_, visible_);
  // A browser's form text is its first address. It is loaded only now because SetPlayerAddress
  // checks Live, which needs outer_.
  if (form_.kind == ControlKind::kWebBrowser && !form_.text.empty()) SetAddress(form_.text);
}

gboolean GtkFormControl::OnPanelDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* self = static_cast<GtkFormControl*>(data);
  // A GtkLayout paints its content on its bin window, and the draw signal can arrive for its other
  // windows too. Painting only for the bin window avoids covering the same area more than once.
  if (!gtk_cairo_should_draw_window(cr, gtk_layout_get_bin_window(GTK_LAYOUT(widget)))) return FALSE;
  int width = gtk_widget_get_allocated_width(widget);
  int height = gtk_widget_get_allocated_height(widget);
  SetSourceColor(cr, Resolve(self->form_.backColor, kFaceColor));
  cairo_paint(cr);
  if (self->form_.kind == ControlKind::kGroupBox) {
    // No title: the etched frame runs along the box's own edges.
    cairo_set_line_width(cr, 1);
    SetSourceColor(cr, kEtchLight);
    cairo_rectangle(cr, 1.5, 1.5, width - 2, height - 2);
    cairo_stroke(cr);
    SetSourceColor(cr, kEtchShadow);
    cairo_rectangle(cr, 0.5, 0.5, width - 2, height - 2);
    cairo_stroke(cr);
  } else if (self->picture_) {
    // Natural size from the top-left; the box clips the rest.
    gdk_cairo_set_source_pixbuf(cr, self->picture_, 0, 0);
    cairo_paint(cr);
  }
  // The transparent labels for this panel's name are drawn after the background and picture, so
  // they lie over them.
  self->window_.PaintTransparentLabels(cr, self->form_.name);
  return FALSE;  // the children are drawn next, in front
}

gboolean GtkFormControl::OnLabelDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* self = static_cast<GtkFormControl*>(data);
  SetSourceColor(cr, Resolve(self->form_.backColor, kFaceColor));
  cairo_paint(cr);
  // The text wraps at word or character boundaries within the widget's allocated width.
  DrawText(cr, Utf8Of(self->text_), self->form_.font, Resolve(self->form_.textColor, kTextColor),
           gtk_widget_get_allocated_width(widget), true);
  // TRUE stops further drawing for the label.
  return TRUE;
}

gboolean GtkFormControl::OnEditKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<GtkFormControl*>(data);
  int key = VirtualKeyOf(event->keyval);
  // Announced first; the key then reaches the edit box as usual.
  if (key != 0) self->window_.RaiseKeyDown(self->form_.name, key);
  // FALSE lets the entry handle the key as usual.
  return FALSE;
}

void GtkFormControl::OnButtonClicked(GtkButton*, gpointer data) {
  auto* self = static_cast<GtkFormControl*>(data);
  self->window_.RaiseClicked(self->form_.name);
}

void GtkFormControl::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkFormControl*>(data);
  // A new load clears the failure flag, so one failed page does not hide the next page's
  // completion.
  if (event == WEBKIT_LOAD_STARTED) self->loadFailed_ = false;
  // A load that failed leaves no document, as the WebBrowser control reports
  // no DocumentComplete for a navigation error.
  if (event == WEBKIT_LOAD_FINISHED && !self->loadFailed_) self->window_.RaiseDocumentReady(self->form_.name);
}

gboolean GtkFormControl::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
  // WebKit emits load-failed before the FINISHED event, so OnLoadChanged sees the flag set. FALSE
  // leaves WebKit's own error handling in place.
  static_cast<GtkFormControl*>(data)->loadFailed_ = true;
  return FALSE;
}

gboolean GtkFormControl::OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer data) {
  // What the engine cannot show is never saved as a download.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE &&
      !webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
    // Every unsupported response is ignored here, and ShowCannotShow decides whether the notice
    // replaces it. TRUE tells WebKit the decision is taken.
    static_cast<GtkFormControl*>(data)->ShowCannotShow(view, WEBKIT_RESPONSE_POLICY_DECISION(decision));
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Every other decision gets WebKit's default handling.
  return FALSE;
}

void GtkFormControl::ShowCannotShow(WebKitWebView* view, WebKitResponsePolicyDecision* decision) {
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  const char* uri = webkit_uri_response_get_uri(response);
  // Only the player itself (shown directly or in its embedding page) turns the
  // area into the notice; what else a page cannot show is just refused.
  const std::string player = Utf8Of(address_);
  // A response that is not the main frame's main resource still counts when its URI equals
  // address_ exactly. This covers the player inside its embedding page.
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision) && (uri == nullptr || player != uri))
    return;
  const char* mimeType = webkit_uri_response_get_mime_type(response);
  // Loaded once the engine has finished with this decision.
  struct Pending {
    WebKitWebView* view;
    std::string html;
  };
  // The view is referenced so it is still alive when the idle callback runs. A missing URI falls
  // back to the player's address, and a missing type to an empty string.
  auto* pending = new Pending{WEBKIT_WEB_VIEW(g_object_ref(view)),
                              CannotShowPageHtml(uri != nullptr ? uri : player, mimeType != nullptr ? mimeType : "")};
  // The callback runs once, as G_SOURCE_REMOVE says, then releases the view reference and the
  // Pending it was given.
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* pending = static_cast<Pending*>(data);
        // The notice page is loaded with about:blank as its base URI.
        webkit_web_view_load_html(pending->view, pending->html.c_str(), "about:blank");
        g_object_unref(pending->view);
        delete pending;
        return G_SOURCE_REMOVE;
      },
      pending);
}


}  // namespace ui

}  // namespace plimsar
