/*
 * Stores per-channel bin counts and paints them. The last channel is drawn as a filled grey area
 * with a white outline, and each earlier channel as a coloured polyline over it, followed by
 * optional marker lines and a title. The setters call invalid() only when the stored state
 * changes, and draw() is the only reader. draw() maps bins to points through histogram_plot's
 * layout and a height table built for the view's current height. With no data it shows the centred
 * placeholder text instead. The static generators build synthetic four-channel data for
 * development.
 */
#include "CQVHistogram.h"

#include <cmath>
#include <utility>

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cfont.h"

namespace qv1 {

using namespace VSTGUI;

// Colours for the curve channels in order: red, green, blue, white. Channel k uses colour k mod 4,
// so a fifth curve channel wraps back to red.
CQVHistogram::CQVHistogram(const CRect& size, std::string title_, std::string placeholder_)
    : CView(size),
      channelColors{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 138, 255, 255}, {255, 255, 255, 255}},
      title(std::move(title_)),
      placeholder(std::move(placeholder_))
{
}

CQVHistogram::~CQVHistogram() = default;

void CQVHistogram::setHistogramData(const std::vector<std::vector<int>>& data)
{
    if (histogram_plot::store_clamped(histogramData, data))
        invalid();
}

void CQVHistogram::setMarker(std::optional<std::size_t>& marker, std::size_t index)
{
    // An unset optional never equals an index, so the first set of a marker always stores it and
    // redraws.
    if (marker == index)
        return;
    marker = index;
    invalid();
}

void CQVHistogram::setLowMarker(std::size_t index)
{
    setMarker(lowMarker, index);
}

void CQVHistogram::setHighMarker(std::size_t index)
{
    setMarker(highMarker, index);
}

histogram_plot::height_table CQVHistogram::generateHeightScales(float height, bool logarithmic)
{
    return histogram_plot::height_scales(height, logarithmic);
}

void CQVHistogram::draw(CDrawContext* context)
{
    const CRect& r = getViewSize();
    context->saveGlobalState();
    context->setDrawMode(kAntiAliasing);
    context->setFillColor(backgroundColor);
    context->drawRect(r, kDrawFilled);

    // An empty outer vector means no data at all. The early return still restores the saved state
    // and clears the dirty flag, as the normal path does at the end.
    if (histogramData.empty()) {
        context->setFontColor(placeholderColor);
        const CCoord width = context->getStringWidth(placeholder.c_str());
        const CPoint centre = r.getCenter();
        context->drawString(placeholder.c_str(), CPoint(centre.x - width / 2, centre.y), true);
        context->restoreGlobalState();
        setDirty(false);
        return;
    }

    // The table is rebuilt on every draw from the view's current height, so a resize needs no
    // extra bookkeeping.
    const auto table = generateHeightScales(static_cast<float>(r.getHeight()), logarithmic);
    const auto& last = histogramData.back();
    const std::size_t n = last.size();
    // A last channel of fewer than two bins has no horizontal step: only the
    // background and the title are drawn.
    if (histogram_plot::layout::plottable(n)) {
        const histogram_plot::layout where(r.left, r.top, r.getWidth(), r.getHeight(), n);
        // Turns n points into n - 1 joined segments; a curve of fewer than two points yields an
        // empty list.
        const auto segments = [](const std::vector<histogram_plot::point>& points) {
            CDrawContext::LineList lines;
            for (std::size_t i = 1; i < points.size(); ++i)
                lines.emplace_back(CPoint(points[i - 1].x, points[i - 1].y), CPoint(points[i].x, points[i].y));
            return lines;
        };

        const auto area = histogram_plot::curve(last, where, table);
        CDrawContext::PointList polygon;
        polygon.reserve(area.size() + 2);
        for (const auto& p : area)
            polygon.emplace_back(p.x, p.y);
        // Closes the area from the curve's end straight down to the bottom at the last bin's x,
        // then along the bottom to the left edge.
        polygon.emplace_back(where.x(n - 1), r.bottom);
        polygon.emplace_back(r.left, r.bottom);
        context->setFillColor(areaColor);
        context->drawPolygon(polygon, kDrawFilled);
        context->setFrameColor(outlineColor);
        context->drawLines(segments(area));

        // The k + 1 bound leaves out the last channel, which was drawn as the area; with a single
        // channel this loop draws nothing.
        for (std::size_t k = 0; k + 1 < histogramData.size(); ++k) {
            context->setFrameColor(channelColors[k % channelColors.size()]);
            const auto lines = segments(histogram_plot::curve(histogramData[k], where, table));
            if (!lines.empty())
                context->drawLines(lines);
        }

        // A marker at or beyond n is skipped: with 100 bins, index 100 draws no line.
        if (lowMarker && highMarker) {
            context->setFrameColor(outlineColor);
            for (const std::size_t m : {*lowMarker, *highMarker})
                if (m < n)
                    context->drawLine(CPoint(where.x(m), r.top), CPoint(where.x(m), r.bottom));
        }
    }

    context->setFontColor(titleColor);
    context->setFont(kNormalFontBig, 0, -1);
    context->drawString(title.c_str(), CPoint(r.left + 5, r.top + 15), true);
    context->restoreGlobalState();
    setDirty(false);
}

namespace {

// Curves around 50 for the development data; the fourth channel is the
// integer mean of the other three.
std::vector<std::vector<int>> test_curves(bool with_zeros)
{
    // t steps by 0.1 per bin, and the casts truncate toward zero. At i = 0 the channels are 50, 90
    // and 75 (50 + 30 sin 1 ≈ 75.2), and their mean is 215 / 3 = 71.
    constexpr int bins = 100;
    std::vector<std::vector<int>> data(4, std::vector<int>(bins));
    for (int i = 0; i < bins; ++i) {
        const double t = i * 0.1;
        data[0][i] = static_cast<int>(50 + 40 * std::sin(t));
        data[1][i] = static_cast<int>(50 + 40 * std::cos(t));
        data[2][i] = static_cast<int>(50 + 30 * std::sin(2 * t + 1));
    }
    if (with_zeros) {
        // Each of the first three channels gets pairs of zero bins every 10, 15 or 20 bins, for
        // example bins 0, 1, 10, 11 … 90, 91 for channel 0. The i + 1 < bins guard keeps the
        // second bin of a pair in range.
        const int periods[3] = {10, 15, 20};
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i + 1 < bins; i += periods[k])
                data[k][i] = data[k][i + 1] = 0;
    }
    // The mean is taken after the zeroing, so the fourth channel dips wherever any other channel
    // was zeroed.
    for (int i = 0; i < bins; ++i)
        data[3][i] = (data[0][i] + data[1][i] + data[2][i]) / 3;
    return data;
}

} // namespace

std::vector<std::vector<int>> CQVHistogram::generateTestData()
{
    return test_curves(false);
}

std::vector<std::vector<int>> CQVHistogram::generateTestDataWithZeros()
{
    return test_curves(true);
}

} // namespace qv1
