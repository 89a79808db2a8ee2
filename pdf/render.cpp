// orifice --pdf: the report pages of a printer file set on A4 pages through cairo's PDF surface,
// in IPAGothic loaded by pango from fontconfig. Every character is placed at its column times one
// pitch, so that the page keeps the columns of the CP932 bytes whatever the glyph's own advance,
// and is shown with its text, so that the PDF's text extracts as the printer file reads.
#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "pdf/pdf.hpp"

namespace pdf {

namespace {

// A4 in points, and its margins of 15 mm.
constexpr double kPageWidth = 595.276;
constexpr double kPageHeight = 841.890;
constexpr double kMargin = 42.520;
// What a page is laid out for at least: 80 columns (the report's widest record is 65 bytes) and
// 56 lines (a report page has 53 or 54); a wider or longer file is set smaller to fit.
constexpr std::size_t kColumns = 80;
constexpr std::size_t kRows = 56;
constexpr double kLeading = 1.15;  // line pitch, in font sizes (a full-width character is 1 em)

constexpr const char* kFamily = "IPAGothic";
constexpr const char* kFontPackage = "fonts-ipafont-gothic";

int fault(const std::string& line) {
    std::fprintf(stderr, "orifice: %s\n", line.c_str());
    return 2;
}

// The font family: IPAGothic, whose Japanese characters are exactly two columns wide; the
// environment may name another one for the tests of a missing font.
std::string family() {
    const char* name = std::getenv("ORIFICE_PDF_FONT");
    return name && *name ? name : kFamily;
}

// Pango falls back to another font without a word when the family is missing: fontconfig's best
// match must carry the family's own name.
bool installed(const std::string& name) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    bool found = false;
    FcChar8* matched = nullptr;
    for (int i = 0; match && FcPatternGetString(match, FC_FAMILY, i, &matched) == FcResultMatch; ++i)
        found = found || FcStrCmpIgnoreCase(matched, reinterpret_cast<const FcChar8*>(name.c_str())) == 0;
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return found;
}

// The creation date, as cairo takes it: SOURCE_DATE_EPOCH when set (reproducible builds),
// otherwise the printer file's modification time; UTC.
std::string creation_date(std::time_t modified) {
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    std::time_t t = modified;
    if (epoch && *epoch && std::strspn(epoch, "0123456789") == std::strlen(epoch))
        t = static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// The temporary file being written, removed when a termination signal ends the program, which
// then dies by that signal.
char g_removing[4096];

extern "C" void remove_and_die(int signal) {
    if (g_removing[0] != 0) unlink(g_removing);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Where the PDF goes. A regular or missing OUT is written to a temporary file beside it and
// renamed over it at the end, so that a failure leaves no half PDF; any other OUT (a FIFO, a
// device, a link such as /dev/stdout) is written in place.
struct Output {
    std::string path;
    std::string temporary;  // empty when written in place
    int fd = -1;
    int error = 0;  // errno of the first failed write

    bool open(std::string& why) {
        struct stat st {};
        const bool exists = lstat(path.c_str(), &st) == 0;
        if (!exists || S_ISREG(st.st_mode)) {
            std::string name = path + ".XXXXXX";
            fd = mkstemp(name.data());
            if (fd < 0) return failed(why);
            temporary = name;
            if (name.size() < sizeof g_removing) {
                name.copy(g_removing, name.size());
                for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) std::signal(signal, remove_and_die);
            }
            mode_t mask = umask(0);
            umask(mask);
            if (fchmod(fd, exists ? st.st_mode & 07777 : 0666 & ~mask) != 0) return failed(why);
        } else {
            fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0) return failed(why);
        }
        return true;
    }
    bool failed(std::string& why) {
        why = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        auto* out = static_cast<Output*>(closure);
        while (length > 0 && out->error == 0) {
            const ssize_t n = ::write(out->fd, data, length);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) out->error = errno;
            else data += n, length -= static_cast<unsigned int>(n);
        }
        return out->error == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
    }
    // Closes the file and puts it in place; false, with the reason, when any of it failed (the
    // temporary file then removed).
    bool close(bool ok, std::string& why) {
        if (ok && error != 0) why = "cannot write " + path + ": " + std::strerror(error), ok = false;
        if (::close(fd) != 0 && ok) ok = failed(why);
        if (!temporary.empty()) {
            if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) ok = failed(why);
            if (!ok) unlink(temporary.c_str());
            g_removing[0] = 0;
        }
        return ok;
    }
};

// The font size, pitch and origin of every page: one size for the whole file, from its widest
// record and its longest page.
struct Layout {
    double size, pitch, leading, left, top;

    explicit Layout(const std::vector<Page>& pages) {
        std::size_t columns = kColumns, rows = kRows;
        for (const Page& page : pages) {
            rows = std::max(rows, page.records.size());
            for (const std::string& record : page.records) columns = std::max(columns, record.size());
        }
        size = std::min((kPageWidth - 2 * kMargin) / (columns / 2.0), (kPageHeight - 2 * kMargin) / (rows * kLeading));
        pitch = size / 2;
        leading = size * kLeading;
        left = (kPageWidth - columns * pitch) / 2;
        top = kMargin;
    }
};

// Title: the tag numbers of the pages, each once; subject: each page's number and tag number.
void set_metadata(cairo_surface_t* surface, const std::vector<Page>& pages, const std::string& date) {
    std::vector<std::string> tags;
    std::string subject;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string tag = tag_number(pages[i]);
        if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
        subject += (i ? "; " : "") + std::to_string(i + 1) + ": " + tag;
    }
    std::string title;
    for (const std::string& tag : tags) title += (title.empty() ? "" : ", ") + tag;
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_SUBJECT, subject.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "orifice");
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, date.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_MOD_DATE, date.c_str());
}

// Characters of one line, each glyph at its column, shown with their text.
void show(cairo_t* cr, cairo_scaled_font_t* font, const Layout& layout, double baseline,
          const std::vector<const Cell*>& line) {
    if (line.empty()) return;
    std::string text;
    for (const Cell* cell : line) text += cell->utf8;
    cairo_glyph_t* glyphs = nullptr;
    int glyph_count = 0;
    cairo_text_cluster_t* clusters = nullptr;
    int cluster_count = 0;
    cairo_text_cluster_flags_t flags{};
    if (cairo_scaled_font_text_to_glyphs(font, 0, 0, text.data(), static_cast<int>(text.size()), &glyphs,
                                         &glyph_count, &clusters, &cluster_count, &flags) == CAIRO_STATUS_SUCCESS) {
        // Each cluster is one character, in order: it tells which character a glyph shows.
        for (int g = 0, c = 0, in_cluster = 0; g < glyph_count && c < cluster_count; ++g) {
            glyphs[g].x = layout.left + line[static_cast<std::size_t>(c)]->column * layout.pitch;
            glyphs[g].y = baseline;
            if (++in_cluster >= clusters[c].num_glyphs) ++c, in_cluster = 0;
        }
        cairo_set_scaled_font(cr, font);
        cairo_show_text_glyphs(cr, text.data(), static_cast<int>(text.size()), glyphs, glyph_count, clusters,
                               cluster_count, flags);
    }
    cairo_glyph_free(glyphs);
    cairo_text_cluster_free(clusters);
}

// One record on its line: its characters but the blanks in the font, and its marks in the
// font's missing-glyph box narrowed to one column.
void draw_record(cairo_t* cr, cairo_scaled_font_t* font, cairo_scaled_font_t* narrow, const Layout& layout,
                 double baseline, const std::string& record) {
    const std::vector<Cell> all = cells(record);
    std::vector<const Cell*> text, marks;
    for (const Cell& cell : all) {
        if (cell.mark) marks.push_back(&cell);
        else if (cell.utf8 != " ") text.push_back(&cell);
    }
    show(cr, font, layout, baseline, text);
    show(cr, narrow, layout, baseline, marks);
}

// Sets the pages on the PDF surface; false when cairo failed.
bool draw(cairo_surface_t* surface, const std::vector<Page>& pages, const std::string& name) {
    const Layout layout(pages);
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(map);
    // Outlines as designed: no hinting of shapes or metrics in a scalable document.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, name.c_str());
    pango_font_description_set_absolute_size(description, layout.size * PANGO_SCALE);
    PangoFont* font = pango_font_map_load_font(map, context, description);
    bool ok = font != nullptr;
    if (ok) {
        PangoFontMetrics* metrics = pango_font_get_metrics(font, nullptr);
        const double ascent = pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE);
        pango_font_metrics_unref(metrics);
        cairo_t* cr = cairo_create(surface);
        cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
        cairo_matrix_t half, identity;
        cairo_matrix_init_scale(&half, layout.pitch, layout.size);
        cairo_matrix_init_identity(&identity);
        cairo_scaled_font_t* narrow =
            cairo_scaled_font_create(cairo_scaled_font_get_font_face(scaled), &half, &identity, options);
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (const Page& page : pages) {
            for (std::size_t r = 0; r < page.records.size(); ++r)
                draw_record(cr, scaled, narrow, layout, layout.top + r * layout.leading + ascent, page.records[r]);
            cairo_show_page(cr);
        }
        ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_scaled_font_destroy(narrow);
        cairo_destroy(cr);
        g_object_unref(font);
    }
    pango_font_description_free(description);
    cairo_font_options_destroy(options);
    g_object_unref(context);
    g_object_unref(map);
    return ok;
}

bool read_file(const std::string& path, std::string& bytes, std::time_t& modified, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    struct stat st {};
    if (!in || stat(path.c_str(), &st) != 0) {
        why = path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad() || S_ISDIR(st.st_mode)) {
        why = path + ": " + std::strerror(S_ISDIR(st.st_mode) ? EISDIR : EIO);
        return false;
    }
    bytes = std::move(all).str();
    modified = st.st_mtime;
    return true;
}

}  // namespace

int run(const std::string& out, const std::string& file) {
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is a failed write, reported
    std::string bytes, why;
    std::time_t modified = 0;
    if (!read_file(file, bytes, modified, why)) return fault(why);
    std::vector<Page> pages;
    if (!read_pages(bytes, pages, why)) return fault(file + " is not a printer file: " + why);
    if (pages.empty()) return fault(file + " holds no report page");
    struct stat in {}, to {};
    if (stat(file.c_str(), &in) == 0 && stat(out.c_str(), &to) == 0 && in.st_dev == to.st_dev &&
        in.st_ino == to.st_ino)
        return fault("cannot write " + out + ": it is the printer file itself");
    const std::string name = family();
    if (!installed(name))
        return fault("the font " + name + " is not installed (Debian: apt-get install " + kFontPackage + ")");

    Output output;
    output.path = out;
    if (!output.open(why)) return fault(why);
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(Output::write, &output, kPageWidth, kPageHeight);
    set_metadata(surface, pages, creation_date(modified));
    bool ok = draw(surface, pages, name);
    cairo_surface_finish(surface);
    ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok && output.error == 0) why = "cannot write " + out + ": cairo failed";
    if (!output.close(ok, why)) return fault(why);
    return 0;
}

}  // namespace pdf
