// orifice-pdf --sheets OUT: the pages that the program describes (textio/sheet.hpp) on its
// standard input, drawn on A4 through cairo's PDF surface and pango in IPAGothic, every text as
// text. The description is read and drawn a line at a time: a table row, a grid row and a box as
// soon as they are whole, so that the helper holds no more than one box of the input.
#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <pango/pangocairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "pdf/output.hpp"
#include "pdf/sheets.hpp"
#include "textio/sheet.hpp"

namespace pdf {

namespace {

// A4 in points, its margins of 15 mm, and the line width between them.
constexpr double kPageWidth = 595.276;
constexpr double kPageHeight = 841.890;
constexpr double kMargin = 42.520;
constexpr double kWidth = kPageWidth - 2 * kMargin;

// Font sizes in points: the title, a heading, the body, the grid's labels.
constexpr double kTitle = 14, kHeading = 10, kBody = 8, kLabel = 6.5;
constexpr double kPad = 1.8;  // inside a cell
constexpr double kThin = 0.4, kRule = 0.8, kFrame = 1.6;  // line widths

constexpr const char* kFamily = "IPAGothic";
constexpr double kBoldStroke = 0.04;  // the outline stroked over a bold text, in font sizes

int fault(const std::string& line) {
    std::fprintf(stderr, "orifice: %s\n", line.c_str());
    return 2;
}

// The pen: pango's context on the page, the two weights of the one font.
class Pen {
public:
    Pen(cairo_surface_t* surface, const std::string& family) : cr_(cairo_create(surface)) {
        map_ = pango_cairo_font_map_new();
        context_ = pango_font_map_create_context(map_);
        options_ = cairo_font_options_create();
        cairo_font_options_set_hint_style(options_, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options_, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(context_, options_);
        font_ = pango_font_description_new();
        pango_font_description_set_family(font_, family.c_str());
        cairo_set_source_rgb(cr_, 0, 0, 0);
    }
    ~Pen() {
        pango_font_description_free(font_);
        cairo_font_options_destroy(options_);
        g_object_unref(context_);
        g_object_unref(map_);
        cairo_destroy(cr_);
    }
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;

    // Whether the family given is the one that pango loads, not a fallback.
    bool has_family(const std::string& family) {
        pango_font_description_set_absolute_size(font_, kBody * PANGO_SCALE);
        PangoFont* font = pango_font_map_load_font(map_, context_, font_);
        if (!font) return false;
        PangoFontDescription* loaded = pango_font_describe(font);
        const char* name = pango_font_description_get_family(loaded);
        const bool same = name && g_ascii_strcasecmp(name, family.c_str()) == 0;
        pango_font_description_free(loaded);
        g_object_unref(font);
        return same;
    }

    // A text laid out in `width` points, wrapped at words (within a word where one is wider).
    PangoLayout* layout(std::string_view text, double size, bool bold, double width,
                        PangoAlignment align = PANGO_ALIGN_LEFT) {
        PangoLayout* l = pango_layout_new(context_);
        pango_font_description_set_absolute_size(font_, size * PANGO_SCALE);
        pango_layout_set_font_description(l, font_);
        // The one bold: IPAGothic has a regular face only, and the face emboldened by
        // fontconfig would be embedded as another font; the text is the regular face with its
        // glyphs' outlines stroked over it, the text itself drawn once.
        g_object_set_data(G_OBJECT(l), "orifice-bold", bold ? this : nullptr);
        g_object_set_data(G_OBJECT(l), "orifice-size", reinterpret_cast<void*>(static_cast<std::intptr_t>(size * 100)));
        pango_layout_set_width(l, static_cast<int>(std::max(width, 1.0) * PANGO_SCALE));
        pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(l, align);
        // The program writes UTF-8; anything else is shown with U+FFFD where it breaks.
        gchar* valid = g_utf8_make_valid(text.empty() ? "" : text.data(), static_cast<gssize>(text.size()));
        pango_layout_set_text(l, valid, -1);
        g_free(valid);
        return l;
    }
    static double height(PangoLayout* l) {
        int w = 0, h = 0;
        pango_layout_get_size(l, &w, &h);
        return h / double(PANGO_SCALE);
    }
    void show(PangoLayout* l, double x, double y) {
        cairo_move_to(cr_, x, y);
        pango_cairo_show_layout(cr_, l);
        if (g_object_get_data(G_OBJECT(l), "orifice-bold")) {
            const double size = reinterpret_cast<std::intptr_t>(g_object_get_data(G_OBJECT(l), "orifice-size")) / 100.0;
            cairo_move_to(cr_, x, y);
            pango_cairo_layout_path(cr_, l);
            cairo_set_line_width(cr_, size * kBoldStroke);
            cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(cr_);
        }
        g_object_unref(l);
    }
    void line(double x0, double y0, double x1, double y1, double width) {
        cairo_set_line_width(cr_, width);
        cairo_move_to(cr_, x0, y0);
        cairo_line_to(cr_, x1, y1);
        cairo_stroke(cr_);
    }
    void frame(double x, double y, double w, double h, double width) {
        cairo_set_line_width(cr_, width);
        cairo_rectangle(cr_, x, y, w, h);
        cairo_stroke(cr_);
    }
    void next_page() { cairo_show_page(cr_); }
    cairo_status_t status() { return cairo_status(cr_); }

private:
    cairo_t* cr_;
    PangoFontMap* map_;
    PangoContext* context_;
    cairo_font_options_t* options_;
    PangoFontDescription* font_;
};

// The pages as the description's lines come.
class Sheets {
public:
    Sheets(cairo_surface_t* surface, Pen& pen) : surface_(surface), pen_(pen) {}

    void take(char kind, const std::vector<std::string_view>& f) {
        if (kind != 'L') close_box();
        const auto at = [&](std::size_t i) { return i < f.size() ? f[i] : std::string_view(); };
        switch (kind) {
            case 'M': metadata(at(0), at(1)); break;
            case 'P': page(); break;
            case 'T': title(at(0), at(1)); break;
            case 'G': grid(f); break;
            case 'H': heading(at(0)); break;
            case 'C': columns(f); break;
            case 'B': row(f, true); break;
            case 'R': row(f, false); break;
            case 'X': box_ = std::string(at(0)), lines_.clear(), open_ = true; break;
            case 'L': lines_.emplace_back(at(0)); break;
            case 'F': footer(at(0), at(1)); break;
            case 'E': ended_ = true; break;
            default: break;  // a kind this helper does not know: left out
        }
    }
    bool ended() const { return ended_; }
    void finish() {
        close_box();
        if (pages_ > 0) pen_.next_page();
    }

private:
    static constexpr double kBottom = kPageHeight - kMargin - 24;  // above the footer

    void metadata(std::string_view name, std::string_view value) {
        const std::string v(value);
        const std::pair<std::string_view, cairo_pdf_metadata_t> names[] = {
            {"title", CAIRO_PDF_METADATA_TITLE}, {"subject", CAIRO_PDF_METADATA_SUBJECT}};
        for (const auto& [n, m] : names)
            if (name == n) cairo_pdf_surface_set_metadata(surface_, m, v.c_str());
        if (name == "date") {
            cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATE_DATE, v.c_str());
            cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_MOD_DATE, v.c_str());
        }
    }
    void page() {
        if (pages_++ > 0) pen_.next_page();
        y_ = kMargin;
    }
    // Room for `h` points more on this page, or a continuation page.
    void room(double h) {
        if (pages_ == 0) page();
        if (y_ + h > kBottom && y_ > kMargin) pen_.next_page(), y_ = kMargin;
    }
    void title(std::string_view text, std::string_view right) {
        PangoLayout* r = pen_.layout(right, kBody, false, kWidth * 0.3, PANGO_ALIGN_RIGHT);
        PangoLayout* t = pen_.layout(text, kTitle, true, kWidth * 0.7);
        const double h = Pen::height(t);
        room(h);
        pen_.show(r, kMargin + kWidth * 0.7, y_ + h - Pen::height(r));
        pen_.show(t, kMargin, y_);
        y_ += h + 4;
    }
    void grid(const std::vector<std::string_view>& f) {
        const std::size_t cells = std::max<std::size_t>(1, (f.size() + 1) / 2);
        const double w = kWidth / cells;
        double h = 0;
        std::vector<std::pair<PangoLayout*, PangoLayout*>> laid;
        for (std::size_t c = 0; c < cells; ++c) {
            PangoLayout* label = pen_.layout(2 * c < f.size() ? f[2 * c] : "", kLabel, false, w - 2 * kPad);
            PangoLayout* value = pen_.layout(2 * c + 1 < f.size() ? f[2 * c + 1] : "", kBody, false, w - 2 * kPad);
            h = std::max(h, Pen::height(label) + Pen::height(value) + 2 * kPad + 1);
            laid.emplace_back(label, value);
        }
        room(h);
        for (std::size_t c = 0; c < cells; ++c) {
            const double x = kMargin + c * w;
            const double lh = Pen::height(laid[c].first);
            pen_.show(laid[c].first, x + kPad, y_ + kPad);
            pen_.show(laid[c].second, x + kPad, y_ + kPad + lh + 1);
            pen_.frame(x, y_, w, h, kThin);
        }
        y_ += h;
    }
    void heading(std::string_view text) {
        PangoLayout* l = pen_.layout(text, kHeading, true, kWidth);
        const double h = Pen::height(l);
        room(h + 8 + 20);  // a heading is not left alone at the foot of a page
        y_ += 8;
        pen_.show(l, kMargin, y_);
        y_ += h + 2;
    }
    void columns(const std::vector<std::string_view>& f) {
        columns_.clear();
        for (std::string_view form : f) {
            const bool right = !form.empty() && form[0] == 'r';
            const double given = form.size() > 1 ? std::atof(std::string(form.substr(1)).c_str()) : 0;
            const double percent = given > 0 && given <= 100 ? given : 0;  // NaN and the absurd: 0
            columns_.push_back({right, kWidth * percent / 100});
        }
    }
    void row(const std::vector<std::string_view>& f, bool bold) {
        if (columns_.empty()) columns_.push_back({false, kWidth});
        std::vector<PangoLayout*> laid;
        double h = 0;
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            // A number right-aligned keeps a blank before the unit in the next column.
            const double inside = columns_[c].width - (columns_[c].right ? 4 : 2) * kPad;
            PangoLayout* l = pen_.layout(c < f.size() ? f[c] : "", kBody, bold, inside,
                                         columns_[c].right ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
            h = std::max(h, Pen::height(l) + 2 * kPad);
            laid.push_back(l);
        }
        room(h);
        double x = kMargin, width = 0;
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            pen_.show(laid[c], x + kPad, y_ + kPad);
            x += columns_[c].width;
            width += columns_[c].width;
        }
        if (bold) pen_.line(kMargin, y_, kMargin + width, y_, kRule);
        y_ += h;
        pen_.line(kMargin, y_, kMargin + width, y_, bold ? kRule : kThin);
    }
    void close_box() {
        if (!open_) return;
        open_ = false;
        constexpr double kInside = 6;
        const double w = kWidth - 2 * kInside;
        PangoLayout* head = pen_.layout(box_, kHeading, true, w);
        std::vector<PangoLayout*> laid;
        double h = Pen::height(head) + 2 * kInside + 3;
        for (const std::string& line : lines_) {
            laid.push_back(pen_.layout(line, kBody, false, w));
            h += Pen::height(laid.back()) + 1;
        }
        y_ += 8;
        room(h);
        const double top = y_;
        y_ += kInside;
        const double hh = Pen::height(head);
        pen_.show(head, kMargin + kInside, y_);
        y_ += hh + 3;
        for (PangoLayout* l : laid) {
            const double lh = Pen::height(l);
            pen_.show(l, kMargin + kInside, y_);
            y_ += lh + 1;
        }
        y_ = top + h;
        pen_.frame(kMargin, top, kWidth, h, kFrame);
    }
    void footer(std::string_view left, std::string_view right) {
        PangoLayout* l = pen_.layout(left, kLabel + 1, false, kWidth * 0.7);
        PangoLayout* r = pen_.layout(right, kLabel + 1, false, kWidth * 0.3, PANGO_ALIGN_RIGHT);
        const double y = kPageHeight - kMargin - Pen::height(l);
        pen_.line(kMargin, y - 3, kMargin + kWidth, y - 3, kThin);
        pen_.show(l, kMargin, y);
        pen_.show(r, kMargin + kWidth * 0.7, y);
    }

    struct Column {
        bool right;
        double width;
    };
    cairo_surface_t* surface_;
    Pen& pen_;
    int pages_ = 0;
    double y_ = kMargin;
    std::vector<Column> columns_;
    bool open_ = false;  // a box is being read
    bool ended_ = false;  // the description's end has been read
    std::string box_;
    std::vector<std::string> lines_;
};

}  // namespace

int run_sheets(const std::string& out, int in) {
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is a failed write, reported
    std::signal(SIGXFSZ, SIG_IGN);  // a file-size limit fails the write, reported
    const char* env = std::getenv("ORIFICE_PDF_FONT");
    const std::string family = env && *env ? env : kFamily;
    Output output;
    output.path = out;
    std::string why;
    bool opened = false, read_ok = true;  // the description read whole
    cairo_status_t drawn = CAIRO_STATUS_SUCCESS;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(Output::write, &output, kPageWidth, kPageHeight);
    {
        Pen pen(surface, family);
        if (!pen.has_family(family)) {
            cairo_surface_destroy(surface);
            return fault("the font " + family + " is not installed (Debian: apt-get install fonts-ipafont-gothic)");
        }
        Sheets sheets(surface, pen);
        std::string held;
        std::vector<std::string_view> fields;
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(in, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                why = std::string("cannot read the pages' description: ") + std::strerror(errno);
                read_ok = false;
                break;
            }
            if (n == 0) break;
            // OUT is opened once the description has begun, so that a program that stops before
            // it leaves OUT as it was.
            if (!opened && !(opened = output.open(why))) break;
            held.append(buf, static_cast<std::size_t>(n));
            std::size_t from = 0;
            for (std::size_t end; (end = held.find('\n', from)) != std::string::npos; from = end + 1) {
                char kind = 0;
                if (textio::sheet::split(std::string_view(held).substr(from, end - from), kind, fields))
                    sheets.take(kind, fields);
            }
            held.erase(0, from);
        }
        if (read_ok && opened && !sheets.ended()) why = "the description of the pages was cut short", read_ok = false;
        if (opened && read_ok) sheets.finish();
        drawn = pen.status();
    }
    cairo_surface_finish(surface);
    const cairo_status_t status = drawn != CAIRO_STATUS_SUCCESS ? drawn : cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (!opened) return fault(why.empty() ? "the program described no page" : why);
    if (!read_ok) {
        std::string ignored;
        output.close(CAIRO_STATUS_WRITE_ERROR, ignored);  // OUT left as it was
        return fault(why);
    }
    if (!output.close(status, why)) return fault(why);
    return 0;
}

}  // namespace pdf
