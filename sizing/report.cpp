// The report page of one sized tag. Every value line follows one column plan: label at column 7,
// symbol at 36, decimal point at 49, unit at 58 (after the carriage control).
#include "calc/calc.hpp"
#include "materials/materials.hpp"
#include "sizing/sizing.hpp"

namespace sizing {

using textio::F;
using textio::Io;
using textio::Text;
using textio::X;

namespace {

// A result in its printed field.
F field(Printed p, float v) { return F{p.w, p.d, v}; }

const Text kReportBanner[] = {
    "*************************************",
    "*                                   *",
    "*   「オリフィスの絞り径」の計算    *",
    "*   （乾燥・湿りガス） (Ver 4.61)   *",
    "*   Orifice bore for gas flow       *",
    "*   ISO 5167-1 and vena contracta   *",
    "*************************************",
};

// The report line naming the tap type; any code other than 1, 2 and 3 gets the last name.
void TAPLIN(Io& io, int unit, std::int32_t tap) {
    const Text name = tap == Tap::corner     ? Text("コ－ナ－タップ")
                      : tap == Tap::d_and_d2 ? Text("Ｄ・Ｄ／２タップ")
                      : tap == Tap::flange   ? Text("フランジタップ")
                                             : Text("縮　流タップ");
    io.record(unit, ' ', {X{6}, "オリフィスタップ：", X{11}, name});
}

}  // namespace

// The bore, diameter-ratio and Reynolds-number lines, the same on the screen and the report.
void bore_lines(Io& io, int unit, const State& s) {
    io.record(unit, ' ', {X{6}, "管内径（使用状態）", X{11}, "Dt", X{6}, field(printed::Dt, s.Dt), X{5}, "(mm)"});
    io.record(unit, ' ', {X{6}, "絞り径（使用状態）", X{11}, "dt", X{6}, field(printed::dt, s.dt), X{5}, "(mm)"});
    io.record(unit, ' ', {X{6}, "絞り径（20 DEG-C）", X{11}, "d20", X{5}, field(printed::d20, s.d20), X{5},
              "(mm)"});
}

void beta_line(Io& io, int unit, const State& s) {
    io.record(unit, ' ', {X{6}, "絞り直径比", X{19}, "BETA", X{7}, field(printed::BETA, s.BETA)});
}

void reynolds_lines(Io& io, int unit, const State& s) {
    io.record(unit, ' ', {X{6}, "レイノルズ数（最大流量時）", X{3}, "RED", field(printed::REDMX, s.REDMX)});
    io.record(unit, ' ', {X{6}, X{12}, "（平均流量時）", X{3}, "RED", field(printed::REDAV, s.REDAV)});
}

void report(Io& io, State& s) {
    const int u = s.IOUT;
    io.box(u, '0', 18, kReportBanner);
    io.record(u, '0', {X{6}, "ＴＡＧ Ｎｏ：", X{16}, s.TAGNO});
    io.record(u, ' ', {X{6}, "製　番：", X{21}, s.SEIBAN});
    io.record(u, '0', {X{6}, "*** 計算条件 ***"});
    io.record(u, ' ');
    io.record(u, ' ', {X{6}, "流体名：", X{21}, s.FLUID});
    materials::MATLNP(io, u, s.IMATP);
    TAPLIN(io, u, s.ITAP);
    materials::MATLNO(io, u, s.IMATO);

    // Conditions as entered.
    io.record(u, ' ', {X{6}, "最大流量", X{21}, "QMAX", X{3}, F{9, 2, s.QMAX}, X{6}, "(Nm3/h)"});
    io.record(u, ' ', {X{6}, "平均流量", X{21}, "QAV", X{4}, F{9, 2, s.QAV}, X{6}, "(Nm3/h)"});
    io.record(u, ' ', {X{6}, "流体の温度", X{19}, "T1", X{7}, F{7, 2, s.T1}, X{6}, "(DEG-C)"});
    if (s.IPUNIT == PressureUnit::kg_cm2)
        io.record(u, ' ', {X{6}, "流体の圧力", X{19}, "P1", X{7}, F{7, 2, s.P1}, X{6}, "(Kg/cm2-G)"});
    if (s.IPUNIT == PressureUnit::mmH2O)
        io.record(u, ' ', {X{6}, "流体の圧力", X{19}, "P1", X{5}, F{9, 2, s.P1}, X{6}, "(mmH2O)"});
    io.record(u, ' ', {X{6}, "流体の密度", X{19}, "GAMMA-N", X{3}, F{8, 4, s.GAMMAN}, X{4},
              "(Kg/Nm3)"});
    if (shows_vapour(s)) {
        io.record(u, ' ', {X{6}, "相対湿度", X{21}, "PHAI", X{6}, F{6, 2, s.PHAI}, X{6}, "(%)"});
        io.record(u, ' ', {X{6}, "飽和水蒸気密度", X{15}, "GAMMA-D", X{3}, field(printed::GAMMAD, s.GAMMAD), X{4},
                  "(Kg/ m3)"});
        io.record(u, ' ', {X{6}, "飽和水蒸気圧", X{17}, "PD", X{7}, field(printed::PD, s.PD), X{6}, "(Kg/m2)"});
    }
    io.record(u, ' ', {X{6}, "流体の粘度", X{19}, "IITA", X{7}, F{7, 4, s.IITA}, X{4}, "(cP)"});
    io.record(u, ' ', {X{6}, "流体の圧縮係数", X{15}, "K", X{9}, F{8, 4, s.K}});
    io.record(u, ' ', {X{6}, "比熱比", X{23}, "KAPPA", X{4}, F{8, 3, s.KAPPA}});
    io.record(u, ' ', {X{6}, "管内径", X{23}, "D20", X{4}, F{9, 2, s.D20}, X{6}, "(mm)"});
    io.record(u, ' ', {X{6}, "差  圧", X{23}, "DP", X{5}, F{9, 2, s.DP}, X{6}, "(mmH2O)"});

    // Results.
    io.record(u, '0', {X{6}, "*** 計算結果 ***"});
    io.record(u, '0', {X{6}, "計算定数", X{33}, "0.012522"});
    io.record(u, ' ', {X{6}, "流体の密度", X{19}, "GAMMA1", X{4}, field(printed::GAMMA1, s.GAMMA1), X{4}, "(Kg/m3)"});
    io.record(u, ' ', {X{6}, "流体の膨張補正係数", X{11}, "EPS", X{8}, field(printed::EPS, s.EPS)});
    io.record(u, ' ', {X{6}, "EAB**2", X{23}, "EAB2", X{7}, field(printed::EAB2, s.EAB2)});
    io.record(u, ' ', {X{6}, "AB **2", X{23}, "AB2", X{8}, field(printed::AB2, s.AB2)});
    beta_line(io, u, s);
    io.record(u, ' ', {X{6}, "絞り比(=m)", X{19}, "BETA**2", X{4}, field(printed::BETA2, s.BETA2)});
    calc::report_discharge_coefficient(s);
    io.record(u, ' ', {X{6}, "流出係数（Ｃ）", X{15}, "C", X{10}, field(printed::C, s.C)});
    io.record(u, ' ', {X{6}, "流量係数", X{21}, "ALPHA", X{6}, field(printed::ALPHA, s.ALPHA)});
    bore_lines(io, u, s);
    if (shows_tap_positions(s)) {
        io.record(u, ' ', {X{6}, "タップ位置（上流側）", X{9}, "XU", X{6}, field(printed::XU, s.XU), X{5},
                  "(mm)"});
        io.record(u, ' ', {X{6}, "          （下流側）", X{9}, "XD", X{6}, field(printed::XD, s.XD), X{5},
                  "(mm)"});
    }
    io.record(u, ' ', {X{6}, "圧力損失", X{21}, "PL", X{6}, field(printed::PL, s.PL), X{5}, "(mmH2O)"});
    reynolds_lines(io, u, s);
    calc::check_flow(s);
    io.record(u, ' ', {X{6}, "計算流量（計算値）", X{11}, "Qcal", X{2}, field(printed::Qcal, s.Qcal), X{5},
              "(Nm3/h)"});
    io.record(u, ' ', {X{6}, "Qcal=0.012522*EPS*AB2"});
    io.record(u, ' ', {X{10}, "*Dt*Dt*SQRT(DP*GAMMA1)/GAMMAN"});
    io.record(u, '0', {X{6}, "面積膨張係数（配管）", X{9}, "E1", X{9}, field(printed::E1, s.E1)});
    io.record(u, ' ', {X{6}, X{6}, "（オリフィス）", X{9}, "E2", X{9}, field(printed::E2, s.E2)});
    io.record(u, ' ');
    io.record(u, '1');
}

// The printer of one page: the bytes of the report, held by the text layer until its new-page
// record and then written in one write.
std::string report_page(State& s) {
    struct Page : textio::ByteSink {
        std::string bytes;
        bool write(const char* p, std::size_t n, std::string&) override {
            bytes.append(p, n);
            return true;
        }
    };
    Page* page = nullptr;
    textio::Devices printer_only;
    printer_only.open_printer = [&](std::string&) {
        auto sink = std::make_unique<Page>();
        page = sink.get();
        return sink;
    };
    textio::Io io(printer_only);
    io.connect_printer();
    const std::int32_t unit = s.IOUT;
    s.IOUT = textio::kPrinter;
    report(io, s);
    s.IOUT = unit;
    return std::move(page->bytes);
}

// A page opens with a '0' record (the banner), whose advance is one line end more when the
// printer's line is open, as the page before leaves it (its new page ends on one blank); and
// the end of the run closes the last page's line.
std::string join_pages(const std::vector<std::string>& pages) {
    std::string prn;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) prn += "\r\n";
        prn += pages[i];
    }
    if (!pages.empty()) prn += "\r\n";
    return prn;
}

}  // namespace sizing
