/*
 * Builds the whole chart as one string of SVG text, appended from top to bottom. CareerPlotSvg
 * copies the per-race figures into Series, then opens three Panels in turn, each in its own scope.
 * A Panel writes its frame, grid and ticks when constructed, takes curves and bars in data units
 * (race number and value), and closes its group when destroyed. The panels append to the same
 * string by reference, so one must end before the next begins or their groups would nest.
 */
#include "headless/career_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "progression/upgrades_menu.h"

namespace stilts {

namespace {

// Of a panel's 230 units the plot takes 160; the other 70 hold the title above and the tick labels
// and axis name below. The right margin holds the legend.
constexpr double kWidth = 900, kPanelHeight = 230, kTop = 50, kLeft = 70, kRight = 150;
constexpr double kPlotHeight = 160;

// One decimal is enough for drawing, and a trailing ".0" is dropped to keep the text short: 70
// gives "70", 12.34 gives "12.3".
std::string Num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  std::string s = b;
  if (s.size() > 2 && s.ends_with(".0")) s.resize(s.size() - 2);
  return s;
}

// A step on a readable scale (1, 2 or 5 times a power of ten) giving about `ticks` ticks.
double NiceStep(double range, int ticks) {
  // The floor on the range keeps log10 finite when the range is zero. For a range of 230 and 4
  // ticks, raw is 57.5 and p is 10; 10, 20 and 50 are too small, so the step is 100.
  double raw = std::max(range, 1e-9) / ticks;
  double p = std::pow(10, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= raw) return m * p;
  // Reached only if rounding in log10 or pow leaves 10 * p a hair below raw.
  return 10 * p;
}

// One curve: y[i] belongs to race i + 1. With `steps` set, a value holds until the next race
// instead of sloping towards it.
struct Series {
  std::string label, colour;
  std::vector<double> y;
  bool steps = false;
};

class Panel {
 public:
  // X and Y divide by figures taken from races and yMax, so an empty career or one without coins
  // falls back to 1 for each.
  Panel(std::string& out, double top, int races, double yMax, std::string title, std::string yLabel,
        bool percent = false)
      : out_(out), top_(top), races_(std::max(races, 1)), yMax_(yMax > 0 ? yMax : 1) {
    const double w = kWidth - kLeft - kRight;
    out_ += "<g>\n<text x=\"" + Num(kLeft) + "\" y=\"" + Num(top - 12) + "\" class=\"title\">" +
            title + "</text>\n";
    out_ += "<rect x=\"" + Num(kLeft) + "\" y=\"" + Num(top) + "\" width=\"" + Num(w) +
            "\" height=\"" + Num(kPlotHeight) + "\" class=\"frame\"/>\n";
    double step = percent ? 0.25 : NiceStep(yMax_, 4);
    // The small tolerance keeps the top line when repeated additions of the step land just above
    // yMax_.
    for (double v = 0; v <= yMax_ + 1e-9; v += step) {
      double y = Y(v);
      out_ += "<line x1=\"" + Num(kLeft) + "\" x2=\"" + Num(kLeft + w) + "\" y1=\"" + Num(y) +
              "\" y2=\"" + Num(y) + "\" class=\"grid\"/>\n";
      out_ += "<text x=\"" + Num(kLeft - 6) + "\" y=\"" + Num(y + 4) + "\" class=\"ytick\">" +
              (percent ? Num(100 * v) + "%" : Num(v)) + "</text>\n";
    }
    double xStep = NiceStep(races_, 10);
    for (double r = 0; r <= races_ + 1e-9; r += xStep) {
      // Races count from 1, so the tick at 0 is drawn and labelled as race 1: 100 races give 1,
      // 10, 20 and so on to 100.
      double x = X(std::max(r, 1.0));
      out_ += "<line x1=\"" + Num(x) + "\" x2=\"" + Num(x) + "\" y1=\"" + Num(top + kPlotHeight) +
              "\" y2=\"" + Num(top + kPlotHeight + 5) + "\" class=\"axis\"/>\n";
      out_ += "<text x=\"" + Num(x) + "\" y=\"" + Num(top + kPlotHeight + 18) +
              "\" class=\"xtick\">" + Num(std::max(r, 1.0)) + "</text>\n";
    }
    out_ += "<text x=\"" + Num(kLeft + w / 2) + "\" y=\"" + Num(top + kPlotHeight + 34) +
            "\" class=\"xlabel\">race</text>\n";
    out_ += "<text transform=\"translate(" + Num(kLeft - 48) + "," + Num(top + kPlotHeight / 2) +
            ") rotate(-90)\" class=\"ylabel\">" + yLabel + "</text>\n";
  }
  ~Panel() { out_ += "</g>\n"; }

  void Add(const Series& s) {
    std::string points;
    for (size_t i = 0; i < s.y.size(); ++i) {
      double x = X(static_cast<double>(i + 1)), y = Y(s.y[i]);
      // The extra point carries the old value to the new race's x, so the curve then rises
      // straight up. A level going from 1 to 2 at race 5 runs flat at 1 up to race 5.
      if (s.steps && i > 0) points += Num(x) + "," + Num(Y(s.y[i - 1])) + " ";
      points += Num(x) + "," + Num(y) + " ";
    }
    out_ += "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + s.colour +
            "\" stroke-width=\"1.6\"/>\n";
    // Add and Blocks share this counter, so their legend rows stack in call order, 14 units below
    // the panel's top, then 32, and so on.
    double ly = top_ + 14 + 18 * legends_++;
    double lx = kWidth - kRight + 12;
    out_ += "<line x1=\"" + Num(lx) + "\" x2=\"" + Num(lx + 18) + "\" y1=\"" + Num(ly - 4) +
            "\" y2=\"" + Num(ly - 4) + "\" stroke=\"" + s.colour + "\" stroke-width=\"3\"/>\n";
    out_ += "<text x=\"" + Num(lx + 24) + "\" y=\"" + Num(ly) + "\" class=\"legend\">" + s.label +
            "</text>\n";
  }

  // Bars one block wide (win rate per block of races).
  void Blocks(const std::vector<double>& values, int block, const std::string& colour) {
    for (size_t b = 0; b < values.size(); ++b) {
      // Edges lie half a race outside the block, centring it on its races: with blocks of 10, the
      // first spans 0.5 to 10.5. In a career of 25 races the last one is cut to 20.5 to 25.5.
      double from = static_cast<double>(b * block) + 0.5;
      double to = std::min<double>(static_cast<double>((b + 1) * block), races_) + 0.5;
      double x0 = X(from), x1 = X(to), y = Y(values[b]);
      // Taking one unit off each side leaves a gap between neighbours; the minimum width keeps a
      // very narrow bar visible and its width positive.
      out_ += "<rect x=\"" + Num(x0 + 1) + "\" y=\"" + Num(y) + "\" width=\"" +
              Num(std::max(x1 - x0 - 2, 1.0)) + "\" height=\"" + Num(Y(0) - y) + "\" fill=\"" +
              colour + "\" opacity=\"0.35\"/>\n";
    }
    double ly = top_ + 14 + 18 * legends_++;
    double lx = kWidth - kRight + 12;
    out_ += "<rect x=\"" + Num(lx) + "\" y=\"" + Num(ly - 10) +
            "\" width=\"18\" height=\"10\" "
            "fill=\"" +
            colour + "\" opacity=\"0.35\"/>\n";
    out_ += "<text x=\"" + Num(lx + 24) + "\" y=\"" + Num(ly) + "\" class=\"legend\">per " +
            std::to_string(block) + " races</text>\n";
  }

 private:
  // Race 1 falls on the left edge and the last race on the right. A single race would divide by
  // zero, so it goes in the middle.
  double X(double race) const {
    double w = kWidth - kLeft - kRight;
    return races_ == 1 ? kLeft + w / 2 : kLeft + (race - 1) / (races_ - 1) * w;
  }
  // SVG's y grows downwards: 0 lands on the bottom edge of the frame and yMax_ on the top.
  double Y(double v) const { return top_ + kPlotHeight - v / yMax_ * kPlotHeight; }

  std::string& out_;
  double top_;
  int races_;
  double yMax_;
  int legends_ = 0;
};

}  // namespace

std::string CareerPlotSvg(const CareerReport& r) {
  const int n = static_cast<int>(r.perRace.size());
  CareerSummary sum = Summarize(r);
  Series balance{"balance", "#1f77b4", {}}, earned{"earned", "#ff7f0e", {}};
  Series speed{"speed", "#2ca02c", {}, true}, growth{"growth", "#9467bd", {}, true};
  double coinMax = 0;
  for (const CareerRace& c : r.perRace) {
    balance.y.push_back(c.coinsAfter);
    earned.y.push_back(c.Earned());
    speed.y.push_back(c.speedLevel);
    growth.y.push_back(c.growthLevel);
    // Balance and earnings share one panel, so its scale must cover the larger of the two.
    coinMax = std::max({coinMax, double(c.coinsAfter), double(c.Earned())});
  }
  // The label spells out the window, so it has to change together with kBlock.
  Series rolling{"last 10 races", "#d62728", RollingWinRate(r, CareerSummary::kBlock)};

  const double height = kTop + 3 * kPanelHeight + 20;
  std::string out;
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(kWidth) + "\" height=\"" +
         Num(height) + "\" viewBox=\"0 0 " + Num(kWidth) + " " + Num(height) + "\">\n";
  out +=
      "<style>text{font-family:DejaVu Sans,sans-serif;font-size:12px;fill:#222}"
      ".title{font-size:14px;font-weight:bold}.ytick{text-anchor:end}.xtick{text-anchor:middle}"
      ".xlabel,.ylabel{text-anchor:middle}.frame{fill:#fff;stroke:#444}"
      ".grid{stroke:#ddd}.axis{stroke:#444}</style>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#fafafa\"/>\n";
  char head[256];
  std::snprintf(head, sizeof head,
                "Career of %d races, seed %llu, %s videos: %.1f coins per race, win rate %.0f%%", n,
                static_cast<unsigned long long>(r.seed), r.watchAds ? "watching" : "without",
                sum.meanCoinsPerRace, 100 * sum.winRate);
  out += "<text x=\"" + Num(kLeft) + "\" y=\"22\" class=\"title\">" + head + "</text>\n";
  {
    // The 5% headroom keeps the highest point off the frame. The braces matter: the destructor
    // closes this group before the next panel writes.
    Panel p(out, kTop + 10, n, coinMax * 1.05, "Coins", "coins");
    p.Add(balance);
    p.Add(earned);
  }
  {
    // The scale is fixed at the top speed level, not the highest level reached, so plots of
    // different careers compare directly.
    Panel p(out, kTop + 10 + kPanelHeight, n, UpgradesMenu::kMaxSpeedLevel, "Upgrade levels",
            "level");
    p.Add(speed);
    p.Add(growth);
  }
  {
    Panel p(out, kTop + 10 + 2 * kPanelHeight, n, 1.0, "Win rate", "won", true);
    // Bars go in first because SVG paints in document order, which leaves the rolling line on top.
    p.Blocks(sum.winRateByBlock, CareerSummary::kBlock, "#d62728");
    p.Add(rolling);
  }
  out += "</svg>\n";
  return out;
}

}  // namespace stilts
