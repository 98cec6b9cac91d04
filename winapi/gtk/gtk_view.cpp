// The GTK 3 view of the dialog manager's dialogs (gtk_view.h): the
// toolkit's start, the widgets for each control kind, their placement and
// the widening of a dialog where a text does not fit, and the way back from
// every widget signal to the control's message.
// Limitations: X11 only (the toolkit is held to its x11 backend, on the
// layer's display); the fonts are the toolkit's, not Windows' ones.
// Depends on GTK 3 and fontconfig.
// Longer than most files: it is one class, the view of one dialog, whose
// widgets, signals and layout share its state; cut apart, each piece would
// need the whole of it.
#include "winapi/gtk/gtk_view.h"

#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "winapi/core/dialog_manager.h"
#include "winapi/core/kernel_host.h"
#include "winapi/core/windows.h"

namespace w32 {

namespace {

// Shows the dialog manager's dialogs as GTK windows while the layer's own window records stay the
// authority on text, state and focus. UseGtkDialogs registers a factory, which starts the toolkit
// when the first view is wanted. A view first measures the template in Units, then builds its
// widgets in Created, presents them in Shown and drops them in Closed. User actions arrive as
// widget signals and go to the controls as messages or calls; changes come back through Changed
// and Refresh, which copy the record's state into the widget. The counter updating_ is raised
// during that copying, so that the signals it causes are not taken for user actions.
std::string DisplayName;
enum class ToolkitState { NotStarted, Running, Failed };
ToolkitState Toolkit = ToolkitState::NotStarted;

// The name our style sheet picks the dialogs' widgets by.
std::string DialogWidgetName() { return CurrentProgramNames().name + "-dialog"; }

// The start is tried once and its outcome kept, so a failure is not retried for later dialogs.
bool StartToolkit() {
    if (Toolkit == ToolkitState::NotStarted) {
        // The environment must be set before gtk_init_check, which reads DISPLAY to open the
        // connection. An empty name leaves the variable as the program was given it.
        if (!DisplayName.empty()) setenv("DISPLAY", DisplayName.c_str(), 1);
        gdk_set_allowed_backends("x11");
        // gtk_init_check reports a display that cannot be opened, where gtk_init would end the
        // program.
        Toolkit = gtk_init_check(nullptr, nullptr) ? ToolkitState::Running : ToolkitState::Failed;
    }
    return Toolkit == ToolkitState::Running;
}

// The widget families the view can build. A control of kind Other gets a record but no widget.
enum class Kind { PushButton, CheckBox, GroupBox, Label, Entry, Scale, Arrows, Other };

bool SameName(const std::string& a, const char* b) { return g_ascii_strcasecmp(a.c_str(), b) == 0; }

Kind KindOf(const DialogItemTemplate& item) {
    if (SameName(item.className, "button")) {
        // The low style bits hold the button type. Types without a case of their own, such as
        // BS_DEFPUSHBUTTON, become push buttons.
        switch (item.style & BS_TYPEMASK) {
            case BS_GROUPBOX: return Kind::GroupBox;
            case BS_CHECKBOX:
            case BS_AUTOCHECKBOX: return Kind::CheckBox;
            default: return Kind::PushButton;
        }
    }
    if (SameName(item.className, "static")) return Kind::Label;
    if (SameName(item.className, "edit")) return Kind::Entry;
    if (SameName(item.className, TRACKBAR_CLASSA)) return Kind::Scale;
    if (SameName(item.className, UPDOWN_CLASSA)) return Kind::Arrows;
    return Kind::Other;
}

// A control's text for a widget: UTF-8, with the mnemonic's '&' as '_'
// ("&&" is a plain '&', a plain '_' doubled).
std::string MnemonicText(const std::string& cp932) {
    // Converted before the scan because a code page 932 trail byte can have the value of '_'. In
    // UTF-8 the bytes of a multibyte character are all 0x80 or above, so the byte comparisons
    // below match real '&' and '_' characters.
    const std::string text = Cp932ToUtf8(cp932);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "Save && E&xit_1" becomes "Save & E_xit__1". The extra step of i keeps the second '&' of
        // a pair from being read as a mnemonic.
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&') {
            out += '&';
            ++i;
        } else if (text[i] == '&') {
            out += '_';
        } else if (text[i] == '_') {
            out += "__";
        } else {
            out += text[i];
        }
    }
    return out;
}

// A handle without a record of ours gives an empty text.
std::string WindowText(HWND window) {
    Window* w = LookUpOwnWindow(window);
    return w != nullptr ? w->text : std::string();
}

// Characters in the first `bytes` bytes of a code page 932 text.
int CharacterCount(const std::string& text, int bytes) {
    int characters = 0;
    // A lead byte takes its trail byte along. For 'A', a two-byte character and 'B', the first 3
    // bytes hold 2 characters; a limit that falls inside the two-byte character still counts it
    // whole.
    for (int i = 0; i < bytes && i < static_cast<int>(text.size()); ++i, ++characters) {
        if (IsCp932LeadByte(static_cast<unsigned char>(text[i]))) ++i;
    }
    return characters;
}

// The families fontconfig has with the glyphs of a language ("ja"), in
// its order.
std::vector<std::string> FamiliesForLanguage(const char* language) {
    std::vector<std::string> names;
    if (!FcInit()) return names;
    FcPattern* pattern = FcPatternCreate();
    FcLangSet* languages = FcLangSetCreate();
    FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>(language));
    FcPatternAddLangSet(pattern, FC_LANG, languages);
    // With the family as the sole requested property, fontconfig lists a family once rather than
    // once for each of its styles.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
        FcChar8* family = nullptr;
        // The string belongs to the font set, so it is copied into names before the set is
        // destroyed.
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch) {
            names.push_back(reinterpret_cast<const char*>(family));
        }
    }
    if (fonts != nullptr) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcLangSetDestroy(languages);
    FcPatternDestroy(pattern);
    return names;
}

// The families with Japanese glyphs, asked for once: the fonts are taken
// to stay as they are for the run.
const std::vector<std::string>& JapaneseFamilies() {
    // Filled on the first call, not at program start, so fontconfig is not searched until a
    // Japanese text raises the question.
    static const std::vector<std::string> families = FamiliesForLanguage("ja");
    return families;
}

// Japanese texts need a font with Japanese glyphs; without one the layer
// shows the English templates rather than boxes.
bool CanShowLanguage(LANGID language) {
    // For other languages the left side already decides and no font search is made.
    return PRIMARYLANGID(language) != LANG_JAPANESE || !JapaneseFamilies().empty();
}

// The name must match exactly, including case. Pango gives the caller the array but keeps the
// families in it, hence the single g_free.
bool Installed(const std::string& family) {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(map, &families, &count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) found = family == pango_font_family_get_name(families[i]);
    g_free(families);
    return found;
}

// The template's face when it is installed. Else, for a Japanese template
// (its face is a proportional Japanese gothic), IPA P Gothic or the first
// other family with Japanese glyphs; for an English one the desktop's sans
// serif.
std::string FontFamilyFor(const DialogTemplate& t) {
    const std::string wanted = Cp932ToUtf8(t.faceName);
    if (!wanted.empty() && Installed(wanted)) return wanted;
    if (PRIMARYLANGID(t.language) != LANG_JAPANESE) return "Sans";
    if (Installed("IPAPGothic")) return "IPAPGothic";
    const std::vector<std::string>& japanese = JapaneseFamilies();
    // With no Japanese family at all the result is still a usable name, which Pango resolves as it
    // can.
    return japanese.empty() ? "Sans" : japanese.front();
}

class GtkDialogView;
GtkDialogView* ShownView = nullptr;  // the dialog shown now, for the tests

// Ties a control's handle to its widgets. Its address is the data of the signal handlers, so a
// record must stay where it was allocated for as long as its widgets live.
struct Control {
    GtkDialogView* view = nullptr;
    HWND handle = nullptr;
    Kind kind = Kind::Other;
    GtkWidget* widget = nullptr;  // what is placed and focused
    GtkWidget* label = nullptr;   // a frame's label
    GtkWidget* up = nullptr;      // the arrows
    GtkWidget* down = nullptr;
};

class GtkDialogView : public DialogView {
public:
    ~GtkDialogView() override {
        // A view made later may have taken this place already, and must then keep it.
        if (ShownView == this) ShownView = nullptr;
        if (window_ != nullptr) gtk_widget_destroy(window_);
        if (css_ != nullptr) {
            // The provider is attached to the screen, not to the window, so it would go on styling
            // after the view is gone unless taken off here.
            gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css_));
            g_object_unref(css_);
        }
    }

    BaseUnits Units(const DialogTemplate& t) override {
        // Must come before ApplyStyle, which writes this family into the style sheet.
        family_ = FontFamilyFor(t);
        // Windows' base units: the average width of the 52 Latin letters and
        // the font's height, for the dialog's font at 96 dots an inch.
        PangoFontMap* map = pango_cairo_font_map_get_default();
        PangoContext* context = pango_font_map_create_context(map);
        // A fixed resolution keeps the base units independent of the desktop's own font scaling.
        pango_cairo_context_set_resolution(context, 96.0);
        PangoFontDescription* font = pango_font_description_new();
        pango_font_description_set_family(font, family_.c_str());
        // Pango counts in fractions of a point, hence the scale. A template without a point size
        // gets 9 points.
        pango_font_description_set_size(font, (t.pointSize > 0 ? t.pointSize : 9) * PANGO_SCALE);
        PangoLayout* layout = pango_layout_new(context);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_text(layout, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
        int width = 0, height = 0;
        pango_layout_get_pixel_size(layout, &width, &height);
        PangoFontMetrics* metrics = pango_context_get_metrics(context, font, nullptr);
        const int fontHeight = PANGO_PIXELS(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics));
        pango_font_metrics_unref(metrics);
        g_object_unref(layout);
        pango_font_description_free(font);
        g_object_unref(context);
        BaseUnits units;
        // Dividing by 26 gives twice the average letter width, and adding one before halving
        // rounds to the nearest: 338 pixels give 13 and then 7, 312 give 12 and then 6. A
        // measurement of zero falls back to the default units.
        units.x = width > 0 ? (width / 26 + 1) / 2 : kDefaultBaseUnits.x;
        units.y = fontHeight > 0 ? fontHeight : kDefaultBaseUnits.y;
        // The toolkit's fonts and widgets are not Windows' ones: where a
        // text would not fit its control at these units, the dialog is
        // widened until every text fits, keeping the template's layout.
        ApplyStyle(t);
        // This window is not shown. It carries the dialogs' widget name so that the style sheet
        // applies to the samples and they measure as they will in the real dialog.
        GtkWidget* probe = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_widget_set_name(probe, DialogWidgetName().c_str());
        GtkWidget* fixed = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(probe), fixed);
        for (const DialogItemTemplate& item : t.items) {
            const Kind kind = KindOf(item);
            // The width is a divisor below, so controls of no width are passed over.
            if (!HasText(kind) || item.text.empty() || item.cx <= 0) continue;
            GtkWidget* label = nullptr;
            GtkWidget* widget = NewTextWidget(kind, MnemonicText(item.text), &label);
            gtk_fixed_put(GTK_FIXED(fixed), widget, 0, 0);
            gtk_widget_show_all(widget);  // hidden widgets ask for no room
            const int needed = NaturalWidth(widget);
            // A control is cx * units.x / 4 pixels wide, so this is the smallest unit that gives
            // the needed width, rounded up. For 101 pixels and a cx of 50 it is (404 + 49) / 50 =
            // 9, as 8 would give 100 pixels. Taking the maximum lets the most demanding control
            // decide, and the height unit stays as measured.
            units.x = std::max(units.x, (needed * 4 + item.cx - 1) / item.cx);
        }
        // Destroys the sample widgets along with the window that contains them.
        gtk_widget_destroy(probe);
        return units;
    }

    // How a shown text fits its control: its width in the control's font
    // and the width the control leaves it (its own less the widget's frame,
    // box or padding).
    std::vector<TextFit> Fits() {
        std::vector<TextFit> fits;
        for (auto& entry : controls_) {
            Control& c = *entry.second;
            if (!HasText(c.kind) || c.widget == nullptr) continue;
            // The text sits in a different place for each kind: a label is the widget itself, a
            // frame has a separate label, and a button or check box holds it as its child.
            GtkWidget* label = c.kind == Kind::Label ? c.widget : c.kind == Kind::GroupBox ? c.label
                                                                                         : gtk_bin_get_child(GTK_BIN(c.widget));
            Window* w = LookUpOwnWindow(c.handle);
            if (label == nullptr || w == nullptr || !GTK_IS_LABEL(label)) continue;
            TextFit fit;
            fit.control = c.handle;
            fit.text = Cp932ToUtf8(w->text);
            PangoRectangle ink = {}, logical = {};
            // The layout is the label's own, so it has the font of the style sheet and no mnemonic
            // marker.
            pango_layout_get_pixel_extents(gtk_label_get_layout(GTK_LABEL(label)), &ink, &logical);
            fit.textWidth = logical.width;
            // The difference of the natural widths is what the widget adds around its text. A
            // control 100 pixels wide whose button asks for 60 and its label for 50 leaves a room
            // of 90.
            fit.room = (w->rect.right - w->rect.left) - (NaturalWidth(c.widget) - NaturalWidth(label));
            fits.push_back(fit);
        }
        return fits;
    }

    // Builds the window from records that exist already: the dialog's record is required, and
    // controls runs parallel to the template's items, with null for a control that was not
    // created.
    void Created(HWND dialog, const DialogTemplate& t, const std::vector<HWND>& controls) override {
        dialog_ = dialog;
        Window* d = LookUpOwnWindow(dialog);
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window_), Cp932ToUtf8(t.caption).c_str());
        // The window takes its size from the request of the fixed container below, not from the
        // user.
        gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
        gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
        gtk_widget_set_name(window_, DialogWidgetName().c_str());
        fixed_ = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(window_), fixed_);
        gtk_widget_set_size_request(fixed_, d->rect.right - d->rect.left, d->rect.bottom - d->rect.top);
        gtk_window_move(GTK_WINDOW(window_), d->rect.left, d->rect.top);
        g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
        g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);

        GList* chain = nullptr;
        for (std::size_t i = 0; i < controls.size() && i < t.items.size(); ++i) {
            if (controls[i] == nullptr) continue;
            auto c = std::make_unique<Control>();
            c->view = this;
            c->handle = controls[i];
            c->kind = KindOf(t.items[i]);
            // The record is on the heap before Make hands its address to the signals; moving the
            // pointer into the map afterwards leaves the address unchanged.
            Make(*c);
            Window* w = LookUpOwnWindow(controls[i]);
            if (c->widget != nullptr && w != nullptr) {
                // The rectangle is already in pixels relative to the dialog's client area, which
                // the fixed container stands for.
                gtk_widget_set_size_request(c->widget, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top);
                gtk_fixed_put(GTK_FIXED(fixed_), c->widget, w->rect.left, w->rect.top);
                if ((w->style & WS_TABSTOP) && gtk_widget_get_can_focus(c->widget)) {
                    chain = g_list_append(chain, c->widget);
                }
            }
            controls_[controls[i]] = std::move(c);
        }
        // Tab goes through the tab stops in template order.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_container_set_focus_chain(GTK_CONTAINER(fixed_), chain);
        G_GNUC_END_IGNORE_DEPRECATIONS
        g_list_free(chain);
        // Runs when all widgets exist. The range goes before the position because a GTK range
        // clamps its value to the limits in force, so a position of 150 would be cut to the
        // initial 100.
        for (auto& entry : controls_) {
            Control& c = *entry.second;
            Refresh(c, ViewChange::Text);
            Refresh(c, ViewChange::Enabled);
            Refresh(c, ViewChange::Range);
            Refresh(c, ViewChange::Position);
            Refresh(c, ViewChange::Check);
        }
    }

    void Shown(HWND) override {
        // Showing and presenting come before SyncFocus, which replaces whatever focus the toolkit
        // chose for the new window.
        gtk_widget_show_all(window_);
        gtk_window_present(GTK_WINDOW(window_));
        // The focus is where the dialog manager put it (no control, unless
        // the dialog procedure asked for one).
        SyncFocus();
        // Handles the events waiting now, so that the dialog can appear before the caller goes on.
        Pump(false);
    }

    void Changed(HWND control, ViewChange change) override {
        // For the dialog itself the focus is the one change acted on; unknown controls are ignored
        // further down.
        if (control == dialog_) {
            if (change == ViewChange::Focus) SyncFocus();
            return;
        }
        auto it = controls_.find(control);
        if (it == controls_.end()) return;
        Refresh(*it->second, change);
    }

    void Closed(HWND) override {
        if (window_ != nullptr) {
            // The widgets go before the records, since their signal handlers point into controls_.
            // Clearing window_ keeps the destructor from destroying the window a second time.
            gtk_widget_destroy(window_);
            window_ = nullptr;
        }
        controls_.clear();
        Pump(false);
        // Sends the pending requests to the display at once, so the window disappears even if the
        // program does not return to its events soon.
        gdk_display_flush(gdk_display_get_default());
    }

    // Modal over the application's windows, as the Win32 box without an
    // owner is over the task's; the toolkit's fonts show its Japanese.
    bool MessageBox(const char* text, const char* caption) override {
        // The text is passed as an argument of "%s", so percent signs in it are shown and not read
        // as a format.
        GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_OK, "%s",
                                                Cp932ToUtf8(text).c_str());
        gtk_window_set_title(GTK_WINDOW(box), Cp932ToUtf8(caption).c_str());
        gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
        // Runs a loop of its own and returns when the box is answered or closed.
        gtk_dialog_run(GTK_DIALOG(box));
        gtk_widget_destroy(box);
        Pump(false);
        gdk_display_flush(gdk_display_get_default());
        return true;
    }

    void Pump(bool idle) override {
        bool any = false;
        // The limit of 200 events returns control to the caller even when new events keep
        // arriving.
        for (int i = 0; i < 200 && gtk_events_pending(); ++i) {
            gtk_main_iteration_do(FALSE);
            any = true;
        }
        // A caller that waits in a loop sleeps 4 milliseconds when there was nothing to do,
        // instead of spinning. After handled events it goes on without a pause.
        if (idle && !any) g_usleep(4000);
    }

private:
    void ApplyStyle(const DialogTemplate& t) {
        // One style sheet per view, made from the first template measured; family_ must be set by
        // then.
        if (css_ != nullptr) return;
        css_ = gtk_css_provider_new();
        const int points = t.pointSize > 0 ? t.pointSize : 9;
        const std::string id = "#" + DialogWidgetName();
        // The rules pick the dialog window by its widget name, so other GTK windows of the process
        // keep their look. The small minimum sizes and paddings matter because a size request in
        // GTK cannot make a widget smaller than its minimum, and a theme's larger minimum would
        // overrun the template's rectangles.
        const std::string css =
            id + ", " + id + " * { font-family: \"" + family_ + "\"; font-size: " +
            std::to_string(points) +
            "pt; }\n" +
            id + " button { padding: 0px 2px; min-height: 0px; min-width: 0px; }\n" +
            id + " button.arrow { padding: 0px; min-height: 0px; min-width: 0px; border-radius: 0px; }\n" +
            id + " checkbutton { padding: 0px; min-height: 0px; }\n" +
            id + " check { min-width: 11px; min-height: 11px; margin: 0px 3px 0px 0px; }\n" +
            id + " entry { min-height: 0px; padding: 0px 2px; }\n" +
            id + " scale { padding: 0px; min-height: 0px; }\n" +
            id + " scale slider { min-width: 10px; min-height: 16px; margin: -6px 0px; }\n" +
            id + " frame > border { border-radius: 0px; }\n";
        gtk_css_provider_load_from_data(css_, css.c_str(), -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css_),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }

    // The kinds whose caption must fit and so can widen the dialog. An entry is left out: its text
    // is the user's and scrolls.
    static bool HasText(Kind kind) {
        return kind == Kind::PushButton || kind == Kind::CheckBox || kind == Kind::GroupBox || kind == Kind::Label;
    }

    // The widget of a control that shows a text; a frame's label in `label`.
    static GtkWidget* NewTextWidget(Kind kind, const std::string& text, GtkWidget** label) {
        GtkWidget* widget = nullptr;
        switch (kind) {
            case Kind::PushButton: widget = gtk_button_new_with_mnemonic(text.c_str()); break;
            case Kind::CheckBox: widget = gtk_check_button_new_with_mnemonic(text.c_str()); break;
            // The one kind that fills in label. The others leave the caller's pointer as it was.
            case Kind::GroupBox:
                widget = gtk_frame_new(nullptr);
                *label = gtk_label_new_with_mnemonic(text.c_str());
                gtk_frame_set_label_widget(GTK_FRAME(widget), *label);
                break;
            default:
                widget = gtk_label_new_with_mnemonic(text.c_str());
                // Starts the text at the top left of its rectangle, where GTK would centre it.
                gtk_label_set_xalign(GTK_LABEL(widget), 0.0f);
                gtk_label_set_yalign(GTK_LABEL(widget), 0.0f);
                break;
        }
        return widget;
    }

    // A widget's natural width, whatever size it was asked to take.
    static int NaturalWidth(GtkWidget* widget) {
        int width = -1, height = -1;
        gtk_widget_get_size_request(widget, &width, &height);
        // A size request counts into the preferred width, so it is lifted for the measurement and
        // put back afterwards. Without this, Fits would get the placed width of a control instead
        // of what its content needs.
        gtk_widget_set_size_request(widget, -1, -1);
        int minimum = 0, natural = 0;
        gtk_widget_get_preferred_width(widget, &minimum, &natural);
        gtk_widget_set_size_request(widget, width, height);
        return natural;
    }

    // Creates the widget and connects its signals, but leaves most of the state to Refresh: an
    // entry is still empty and a scale has a provisional range when this returns.
    void Make(Control& c) {
        const std::string text = MnemonicText(WindowText(c.handle));
        switch (c.kind) {
            case Kind::PushButton:
            case Kind::CheckBox:
                c.widget = NewTextWidget(c.kind, text, &c.label);
                g_signal_connect(c.widget, "clicked", G_CALLBACK(OnClicked), &c);
                break;
            case Kind::GroupBox:
            case Kind::Label:
                c.widget = NewTextWidget(c.kind, text, &c.label);
                break;
            case Kind::Entry: {
                c.widget = gtk_entry_new();
                // An entry normally asks for room for many characters; one character lets it
                // shrink to the template's width.
                gtk_entry_set_width_chars(GTK_ENTRY(c.widget), 1);
                Window* w = LookUpOwnWindow(c.handle);
                gtk_entry_set_has_frame(GTK_ENTRY(c.widget), w != nullptr && (w->style & WS_BORDER));
                g_signal_connect(c.widget, "changed", G_CALLBACK(OnEntryChanged), &c);
                break;
            }
            case Kind::Scale:
                c.widget = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
                gtk_scale_set_draw_value(GTK_SCALE(c.widget), FALSE);
                // Whole numbers only, as trackbar positions are integers.
                gtk_scale_set_digits(GTK_SCALE(c.widget), 0);
                g_signal_connect(c.widget, "value-changed", G_CALLBACK(OnScaleChanged), &c);
                break;
            case Kind::Arrows:
                c.widget = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
                // Gives both arrows the same height, like the two halves of an up-down control.
                gtk_box_set_homogeneous(GTK_BOX(c.widget), TRUE);
                c.up = gtk_button_new();
                c.down = gtk_button_new();
                for (GtkWidget* arrow : {c.up, c.down}) {
                    GtkWidget* image = gtk_image_new_from_icon_name(arrow == c.up ? "pan-up-symbolic" : "pan-down-symbolic",
                                                                    GTK_ICON_SIZE_MENU);
                    gtk_image_set_pixel_size(GTK_IMAGE(image), 7);
                    gtk_container_add(GTK_CONTAINER(arrow), image);
                    // A click on an arrow leaves the focus where it was, for instance in the entry
                    // beside it.
                    gtk_widget_set_can_focus(arrow, FALSE);
                    gtk_style_context_add_class(gtk_widget_get_style_context(arrow), "arrow");
                    gtk_box_pack_start(GTK_BOX(c.widget), arrow, TRUE, TRUE, 0);
                    g_signal_connect(arrow, "clicked", G_CALLBACK(OnArrow), &c);
                }
                gtk_widget_set_can_focus(c.widget, FALSE);
                break;
            case Kind::Other:
                // Returns early because there is no widget to connect the focus signal to.
                return;
        }
        g_signal_connect(c.widget, "focus-in-event", G_CALLBACK(OnFocusIn), &c);
    }

    // Shows one aspect of a control's state; the widget's own signals are
    // not passed back meanwhile.
    void Refresh(Control& c, ViewChange change) {
        if (c.widget == nullptr) return;
        // A counter and not a flag, since calls nest: the Focus case below calls Refresh again for
        // the selection.
        ++updating_;
        switch (change) {
            case ViewChange::Text: {
                const std::string text = WindowText(c.handle);
                if (c.kind == Kind::PushButton || c.kind == Kind::CheckBox) {
                    gtk_button_set_label(GTK_BUTTON(c.widget), MnemonicText(text).c_str());
                    // Makes the button read '_' in the new label as the mnemonic marker.
                    gtk_button_set_use_underline(GTK_BUTTON(c.widget), TRUE);
                } else if (c.kind == Kind::GroupBox) {
                    gtk_label_set_text_with_mnemonic(GTK_LABEL(c.label), MnemonicText(text).c_str());
                } else if (c.kind == Kind::Label) {
                    gtk_label_set_text_with_mnemonic(GTK_LABEL(c.widget), MnemonicText(text).c_str());
                } else if (c.kind == Kind::Entry) {
                    const std::string utf8 = Cp932ToUtf8(text);
                    // An equal text is not set again, so the caret stays in place when the change
                    // came from the user's own typing.
                    if (utf8 != gtk_entry_get_text(GTK_ENTRY(c.widget))) gtk_entry_set_text(GTK_ENTRY(c.widget), utf8.c_str());
                }
                break;
            }
            case ViewChange::Check:
                if (c.kind == Kind::CheckBox) {
                    // The check state is asked of the control, not of the widget, which may have
                    // toggled itself on a click.
                    const bool checked = SendMessageA(c.handle, BM_GETCHECK, 0, 0) == BST_CHECKED;
                    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c.widget), checked);
                }
                break;
            case ViewChange::Position:
                if (c.kind == Kind::Scale) {
                    gtk_range_set_value(GTK_RANGE(c.widget), static_cast<double>(SendMessageA(c.handle, TBM_GETPOS, 0, 0)));
                }
                break;
            case ViewChange::Range:
                if (c.kind == Kind::Scale) {
                    const double low = static_cast<double>(SendMessageA(c.handle, TBM_GETRANGEMIN, 0, 0));
                    const double high = static_cast<double>(SendMessageA(c.handle, TBM_GETRANGEMAX, 0, 0));
                    // The upper limit is kept above the lower one: a trackbar with the range 5 to
                    // 5 is shown as 5 to 6.
                    gtk_range_set_range(GTK_RANGE(c.widget), low, high > low ? high : low + 1);
                    gtk_range_set_increments(GTK_RANGE(c.widget), static_cast<double>(SendMessageA(c.handle, TBM_GETLINESIZE, 0, 0)),
                                             static_cast<double>(SendMessageA(c.handle, TBM_GETPAGESIZE, 0, 0)));
                    // Marks add up in GTK, so the old ones go before the new range is marked.
                    gtk_scale_clear_marks(GTK_SCALE(c.widget));
                    Window* w = LookUpOwnWindow(c.handle);
                    if (w != nullptr && (w->style & TBS_AUTOTICKS)) {
                        const int frequency = TicFrequency(c);
                        // Marks start at the low end: 0 to 10 with a frequency of 4 gives 0, 4 and
                        // 8, and the line after the loop adds the end, 10.
                        for (double v = low; v <= high && frequency > 0; v += frequency) {
                            gtk_scale_add_mark(GTK_SCALE(c.widget), v, GTK_POS_BOTTOM, nullptr);
                        }
                        gtk_scale_add_mark(GTK_SCALE(c.widget), high, GTK_POS_BOTTOM, nullptr);
                    }
                    // Setting the new range may have clamped the shown value, so the position is
                    // fetched again.
                    gtk_range_set_value(GTK_RANGE(c.widget), static_cast<double>(SendMessageA(c.handle, TBM_GETPOS, 0, 0)));
                }
                break;
            case ViewChange::Enabled:
                gtk_widget_set_sensitive(c.widget, IsWindowEnabled(c.handle));
                break;
            case ViewChange::Selection:
                if (c.kind == Kind::Entry) {
                    DWORD start = 0, end = 0;
                    // The control reports the selection in bytes while GTK counts characters. For
                    // a two-byte character followed by 'B', bytes 2 to 3 become characters 1 to 2.
                    SendMessageA(c.handle, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
                    const std::string text = WindowText(c.handle);
                    gtk_editable_select_region(GTK_EDITABLE(c.widget), CharacterCount(text, static_cast<int>(start)),
                                               CharacterCount(text, static_cast<int>(end)));
                }
                break;
            case ViewChange::Focus:
                if (gtk_widget_get_can_focus(c.widget) && !gtk_widget_has_focus(c.widget)) {
                    gtk_widget_grab_focus(c.widget);
                    // Grabbing the focus can make GTK select the entry's whole text, so the
                    // control's own selection is put back.
                    if (c.kind == Kind::Entry) Refresh(c, ViewChange::Selection);
                }
                break;
        }
        --updating_;
    }

    static int TicFrequency(Control& c) {
        const int frequency = TrackbarTicFrequency(c.handle);
        // At least 1, so that the loop over the marks moves forward.
        return frequency > 0 ? frequency : 1;
    }

    void SyncFocus() {
        const HWND focus = GetFocus();
        auto it = controls_.find(focus);
        // The focus is following the layer here, so OnFocusIn must not report it back through
        // SetFocus.
        ++updating_;
        if (it != controls_.end() && gtk_widget_get_can_focus(it->second->widget)) {
            gtk_widget_grab_focus(it->second->widget);
        } else {
            // Clears the toolkit's focus when the layer has it on no control of this dialog that
            // can take it.
            gtk_window_set_focus(GTK_WINDOW(window_), nullptr);
        }
        --updating_;
    }

    // Where a key the dialog manager handles goes: the focused control, or
    // the dialog.
    HWND KeyTarget() {
        const HWND focus = GetFocus();
        return controls_.count(focus) != 0 ? focus : dialog_;
    }

    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
        auto* view = static_cast<GtkDialogView*>(data);
        // Closing is only requested here; the GTK window stays until Closed destroys it.
        SendMessageA(view->dialog_, WM_SYSCOMMAND, SC_CLOSE, 0);
        return TRUE;  // the dialog procedure decides
    }

    // A key for the dialog manager, handled now, so that it takes effect
    // before the toolkit's next event (the focus it may move).
    void DialogKey(UINT message, WPARAM wParam, LPARAM lParam) {
        // The message is built by hand and does not pass through the queue. Its target is looked
        // up for every key, as the previous one may have moved the focus.
        MSG msg = {};
        msg.hwnd = KeyTarget();
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        DialogMessage(dialog_, &msg);
    }

    // Connected to the window, this runs before the focused widget sees the key. Returning TRUE
    // therefore keeps Enter from also pressing a GTK button, while FALSE leaves typing and Tab to
    // the toolkit.
    static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
        auto* view = static_cast<GtkDialogView*>(data);
        switch (event->keyval) {
            case GDK_KEY_Return:
            case GDK_KEY_KP_Enter:
            case GDK_KEY_ISO_Enter:
                // The 1 in lParam is the repeat count of a single key press.
                view->DialogKey(WM_KEYDOWN, VK_RETURN, 1);
                return TRUE;
            case GDK_KEY_Escape:
                view->DialogKey(WM_KEYDOWN, VK_ESCAPE, 1);
                return TRUE;
            default:
                break;
        }
        // Alt and a letter or digit: the dialog manager's mnemonics.
        const guint32 character = gdk_keyval_to_unicode(gdk_keyval_to_lower(event->keyval));
        // The limit of 0x80 is checked before the narrowing cast. A key without a character gives
        // 0, which is not alphanumeric and falls through.
        if ((event->state & GDK_MOD1_MASK) && character < 0x80 && g_ascii_isalnum(static_cast<gchar>(character))) {
            // Bit 29 of lParam is the context code, which says that Alt is held.
            view->DialogKey(WM_SYSCHAR, character, static_cast<LPARAM>(1u << 29));
            return TRUE;
        }
        return FALSE;
    }

    static void OnClicked(GtkButton*, gpointer data) {
        auto* c = static_cast<Control*>(data);
        // Setting a check box from Refresh emits "clicked" as well; without this test the control
        // would be clicked again by its own update.
        if (c->view->updating_ > 0) return;
        SendMessageA(c->handle, BM_CLICK, 0, 0);
        // The layer's state wins over what the toolkit did on its own.
        if (c->view->controls_.count(c->handle) != 0) c->view->Refresh(*c, ViewChange::Check);
    }

    // Passes on the whole text after each edit, converted back to code page 932, rather than the
    // single change.
    static void OnEntryChanged(GtkEditable* editable, gpointer data) {
        auto* c = static_cast<Control*>(data);
        if (c->view->updating_ > 0) return;
        EditUserText(c->handle, Utf8ToCp932(gtk_entry_get_text(GTK_ENTRY(editable))));
    }

    static void OnScaleChanged(GtkRange* range, gpointer data) {
        auto* c = static_cast<Control*>(data);
        // Refresh moves the slider too, and those moves must not come back as the user's.
        if (c->view->updating_ > 0) return;
        TrackbarUserMove(c->handle, static_cast<int>(gtk_range_get_value(range) + 0.5));
        if (c->view->controls_.count(c->handle) != 0) c->view->Refresh(*c, ViewChange::Position);
    }

    // An arrow: a click on the upper or the lower half of the up-down
    // control.
    static void OnArrow(GtkButton* button, gpointer data) {
        auto* c = static_cast<Control*>(data);
        if (c->view->updating_ > 0) return;
        RECT r = {};
        GetClientRect(c->handle, &r);
        const bool upper = GTK_WIDGET(button) == c->up;
        // The point lies on the first or last row of the control: at a height of 20 the upper
        // arrow clicks at 0 and the lower at 19. An empty rectangle gives 0 for both.
        const LPARAM at = MAKELPARAM(r.right / 2, upper ? 0 : (r.bottom > 0 ? r.bottom - 1 : 0));
        SendMessageA(c->handle, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(c->handle, WM_LBUTTONUP, 0, at);
    }

    // Reports a focus that the user moved by mouse or Tab. The comparison avoids a second SetFocus
    // when the layer has the focus there already, and FALSE lets the widget go on with its own
    // handling.
    static gboolean OnFocusIn(GtkWidget*, GdkEvent*, gpointer data) {
        auto* c = static_cast<Control*>(data);
        if (c->view->updating_ == 0 && GetFocus() != c->handle) {
            ++c->view->updating_;
            SetFocus(c->handle);
            --c->view->updating_;
        }
        return FALSE;
    }

    HWND dialog_ = nullptr;
    // Null before Created and again after Closed.
    GtkWidget* window_ = nullptr;
    GtkWidget* fixed_ = nullptr;
    // Holds a reference of its own from ApplyStyle until the destructor.
    GtkCssProvider* css_ = nullptr;
    std::string family_ = "Sans";
    // Owns the records that the signal handlers point to.
    std::map<HWND, std::unique_ptr<Control>> controls_;
    // Above zero while the layer is writing to the widgets; the handlers for clicks, edits, scale
    // moves and focus then do nothing.
    int updating_ = 0;
};

std::unique_ptr<DialogView> MakeGtkView() {
    // Without a usable display there is no view, and the caller gets null.
    if (!StartToolkit()) return nullptr;
    auto view = std::make_unique<GtkDialogView>();
    // A plain pointer that owns nothing; the view belongs to the caller and its destructor resets
    // this.
    ShownView = view.get();
    return view;
}

}  // namespace

// With no view alive the list is empty.
std::vector<TextFit> ShownTextFits() { return ShownView != nullptr ? ShownView->Fits() : std::vector<TextFit>(); }

// Stores the name and registers the callbacks; no display is opened yet. The name takes effect
// when the first view starts the toolkit, so a later call with another name does not move it.
void UseGtkDialogs(const std::string& displayName) {
    DisplayName = displayName;
    SetDialogViewFactory(MakeGtkView);
    SetShowableLanguageCheck(CanShowLanguage);
}

}  // namespace w32
