// kx_echo vtd A L | vts A L | shortening M2 M5 | percent BEFORE AFTER | gradient V
//     | doppler AREA MMWID X1 X2 MMHT Y1 Y2 | biplane LP LQ RP RQ
//     Prints the numbers of an echocardiographic formula as the report writes them, separated by blanks, "-"
//     for a number that has none: the area-length volume; the shortening; the percent change; the gradient of
//     a velocity; the Doppler area, peak, mean and their gradients (Y1 and Y2 the trace's lowest and highest
//     point); the biplane axis difference and volume (RP and RQ: 20 disc radii each, separated by commas).
// kx_echo run FOLDER SCRIPT
//     Runs the echocardiography steps with the scripted image windows of SCRIPT (tests/common/EchoScript.h)
//     and the texts of FOLDER/conf.ini; prints the report (bold lines after "* "), "log:" and the disc-log
//     lines, "events:" and the images brought back, then the state of the steps.
// Exit code 0, 1 when the script has a wrong line, 2 on a wrong command line.
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "imageview/engine/EchoMeasurements.h"
#include "platform/Numbers.h"
#include "tests/common/EchoScript.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kx_echo vtd A L | vts A L | shortening M2 M5 | percent BEFORE AFTER | gradient V\n"
                         "               | doppler AREA MMWID X1 X2 MMHT Y1 Y2 | biplane LP LQ RP RQ\n"
                         "       kx_echo run FOLDER SCRIPT\n");
    return 2;
}

bool numbers(const std::vector<std::string>& args, std::vector<double>& values)
{
    values.resize(args.size());
    for (size_t i = 0; i < args.size(); ++i)
        if (!TryParseDouble(args[i], values[i]) || !std::isfinite(values[i]))
            return false;
    return true;
}

bool radii(const std::string& text, std::array<double, kEchoDiscCount>& r)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string p; std::getline(in, p, ',');)
        parts.push_back(p);
    std::vector<double> values;
    if (parts.size() != r.size() || !numbers(parts, values))
        return false;
    std::copy(values.begin(), values.end(), r.begin());
    return true;
}

int formula(const std::string& name, const std::vector<std::string>& args)
{
    std::vector<double> v;
    auto say = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        return 0;
    };
    if ((name == "vtd" || name == "vts") && args.size() == 2 && numbers(args, v)) {
        TBModeVTD vtd;
        TBModeVTS vts;
        vtd.A = vts.A = v[0];
        vtd.L = vts.L = v[1];
        return say(EchoInteger(name == "vtd" ? vtd.AreaLengthVolume() : vts.AreaLengthVolume()));
    }
    if (name == "shortening" && args.size() == 2 && numbers(args, v)) {
        TMModeVSN vsn;
        vsn.m2 = v[0];
        vsn.m5 = v[1];
        return say(EchoTwoDecimals(vsn.ShorteningPercent()));
    }
    if (name == "percent" && args.size() == 2 && numbers(args, v))
        return say(EchoInteger(PercentChange(v[0], v[1])));
    if (name == "gradient" && args.size() == 1 && numbers(args, v)) {
        TDoppler doppler;
        doppler.Peak = v[0];
        return say(EchoInteger(RoundHalfEven(doppler.GradientFromPeak())));
    }
    if (name == "doppler" && args.size() == 7 && numbers(args, v)) {
        TDoppler doppler;
        doppler.A = RoundTwoDecimals(std::abs(v[0]));
        const DopplerNumbers n = MeasureDoppler(doppler.A, v[1], v[2], v[3], v[4], v[5], v[6]);
        doppler.Peak = n.Peak;
        doppler.Mean = n.Mean;
        const std::optional<double> meanGradient = doppler.GradientFromMean();
        return say(EchoTwoDecimals(doppler.A) + " " + EchoTwoDecimals(doppler.Peak) + " " +
                   EchoTwoDecimals(doppler.Mean) + " " + EchoInteger(RoundHalfEven(doppler.GradientFromPeak())) +
                   " " + EchoInteger(meanGradient ? std::optional(RoundHalfEven(*meanGradient)) : std::nullopt));
    }
    std::array<double, kEchoDiscCount> rp{}, rq{};
    if (name == "biplane" && args.size() == 4 && numbers({args[0], args[1]}, v) && radii(args[2], rp) &&
        radii(args[3], rq)) {
        const BiplaneResult r = BiplaneVolume(v[0], v[1], rp, rq);
        return say(EchoTwoDecimals(r.AxisDifference) + " " + EchoInteger(RoundHalfEven(r.Volume)));
    }
    return usage();
}

int run(const std::string& folder, const std::string& scriptFile)
{
    std::ifstream in(scriptFile);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", scriptFile.c_str());
        return 2;
    }
    std::stringstream script;
    script << in.rdbuf();
    TConfFile conf(AddTrailingBackslash(folder));
    conf.LoadLanguage();
    const kxtest::EchoScriptResult result =
        kxtest::RunEchoScript(script.str(), [&conf](int id) { return conf.LangText(id); });
    std::fputs(result.text().c_str(), stdout);
    return result.error.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    if (command == "run")
        return argc == 4 ? run(argv[2], argv[3]) : usage();
    return formula(command, std::vector<std::string>(argv + 2, argv + argc));
}
