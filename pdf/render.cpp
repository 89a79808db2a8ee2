// orifice --pdf: the report pages of a printer file set on A4 pages through cairo's PDF surface,
// in IPAGothic loaded by pango from fontconfig. Every character is placed at its column times one
// pitch, so that the page keeps the columns of the CP932 bytes whatever the glyph's own advance,
// and is shown with its text, so that the PDF's text extracts as the printer file reads.
#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>

#include "pdf/output.hpp"
#include "pdf/pdf.hpp"
#include "textio/devices.hpp"
#include "textio/replace.hpp"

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

// What the first reading of the file gathers: its widest record, its longest page, and the
// title and subject of the PDF (the tag numbers of the pages, each once; each page's number and
// tag number).
struct Summary {
    std::size_t pages = 0, columns = kColumns, rows = kRows;
    std::vector<std::string> tags;
    std::set<std::string> seen;
    std::string subject;

    void add(const Page& page) {
        rows = std::max(rows, page.records.size());
        for (const std::string& record : page.records) columns = std::max(columns, record.size());
        const std::string tag = tag_number(page);
        if (!tag.empty() && seen.insert(tag).second) tags.push_back(tag);
        subject += (pages ? "; " : "") + std::to_string(pages + 1) + ": " + tag;
        ++pages;
    }
};

// The font size, pitch and origin of every page: one size for the whole file, from its widest
// record and its longest page.
struct Layout {
    double size, pitch, leading, left, top;

    explicit Layout(const Summary& file) {
        const std::size_t columns = file.columns, rows = file.rows;
        size = std::min((kPageWidth - 2 * kMargin) / (columns / 2.0), (kPageHeight - 2 * kMargin) / (rows * kLeading));
        pitch = size / 2;
        leading = size * kLeading;
        left = (kPageWidth - columns * pitch) / 2;
        top = kMargin;
    }
};

void set_metadata(cairo_surface_t* surface, const Summary& file, const std::string& date) {
    std::string title;
    for (const std::string& tag : file.tags) title += (title.empty() ? "" : ", ") + tag;
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_SUBJECT, file.subject.c_str());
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

// Sets the pages of the file's second reading on the PDF surface, each drawn and shown before the
// next is read; false when cairo failed or the reading did not give the pages of the first.
bool draw(cairo_surface_t* surface, const Summary& file, PageReader& reader, const std::string& name) {
    const Layout layout(file);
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
        std::size_t drawn = 0;
        for (Page page; ok && reader.next(page) == PageReader::Next::page; ++drawn) {
            for (std::size_t r = 0; r < page.records.size(); ++r)
                draw_record(cr, scaled, narrow, layout, layout.top + r * layout.leading + ascent, page.records[r]);
            cairo_show_page(cr);
            ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        }
        ok = ok && drawn == file.pages;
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

// The printer file, open for reading under a shared lock: a regular file as it is, anything
// else (a FIFO, a device) copied first into an unnamed temporary file, so that it can be read
// twice.
struct Input {
    int fd = -1;
    std::time_t modified = 0;
    ~Input() {
        if (fd >= 0) ::close(fd);
    }
    bool open(const std::string& path, std::string& why) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0) return failed(path, errno, why);
        if (S_ISDIR(st.st_mode)) return failed(path, EISDIR, why);
        modified = st.st_mtime;
        if (!S_ISREG(st.st_mode)) return copy(path, why);
        // A file system without locks is read unlocked.
        while (flock(fd, LOCK_SH) != 0 && errno == EINTR) {
        }
        return true;
    }
    bool copy(const std::string& path, std::string& why) {
        FILE* copy = std::tmpfile();
        if (!copy) return failed(path, errno, why);
        const int to = ::dup(fileno(copy));
        std::fclose(copy);
        const std::unique_ptr<textio::ByteSource> from = textio::descriptor_source(fd);
        char buf[64 * 1024];
        for (std::size_t n; (n = from->read(buf, sizeof buf)) > 0;)
            if (const int e = textio::write_descriptor(to, buf, n)) {
                ::close(to);
                return failed(path, e < 0 ? EIO : e, why);
            }
        if (!from->failure().empty()) {
            ::close(to);
            why = path + ": " + from->failure();
            return false;
        }
        ::close(fd);
        fd = to;
        return true;
    }
    static bool failed(const std::string& path, int e, std::string& why) {
        why = path + ": " + std::strerror(e);
        return false;
    }
    // A reading of the file from its start.
    std::unique_ptr<textio::ByteSource> from_start() const {
        ::lseek(fd, 0, SEEK_SET);
        return textio::descriptor_source(fd);
    }
};

}  // namespace

int run(const std::string& out, const std::string& file) {
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is a failed write, reported
    std::signal(SIGXFSZ, SIG_IGN);  // a file-size limit fails the write, reported
    std::string why;
    Input input;
    if (!input.open(file, why)) return fault(why);
    Summary summary;
    {
        const std::unique_ptr<textio::ByteSource> source = input.from_start();
        PageReader reader(*source);
        Page page;
        for (PageReader::Next next; (next = reader.next(page)) != PageReader::Next::end;) {
            if (next == PageReader::Next::page) summary.add(page);
            else if (next == PageReader::Next::refused) return fault(file + " is not a printer file: " + reader.why());
            else if (next == PageReader::Next::torn) return fault(file + " " + reader.why() + ": no PDF written");
            else return fault(file + ": " + reader.why());
        }
    }
    if (summary.pages == 0) return fault(file + " holds no report page");
    struct stat in {}, to {};
    if (fstat(input.fd, &in) == 0 && stat(out.c_str(), &to) == 0 && in.st_dev == to.st_dev &&
        in.st_ino == to.st_ino)
        return fault("cannot write " + out + ": it is the printer file itself");
    const std::string name = family();
    if (!installed(name))
        return fault("the font " + name + " is not installed (Debian: apt-get install " + kFontPackage + ")");

    Output output;
    output.path = out;
    if (!output.open(why)) return fault(why);
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(Output::write, &output, kPageWidth, kPageHeight);
    set_metadata(surface, summary, creation_date(input.modified));
    const std::unique_ptr<textio::ByteSource> source = input.from_start();
    PageReader reader(*source);
    const bool drawn = draw(surface, summary, reader, name);
    cairo_surface_finish(surface);
    cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (!drawn && status == CAIRO_STATUS_SUCCESS) {
        if (!reader.why().empty()) return output.close(status, why), fault(file + ": " + reader.why());
        status = CAIRO_STATUS_READ_ERROR;
    }
    if (!output.close(status, why)) return fault(why);
    return 0;
}

}  // namespace pdf
