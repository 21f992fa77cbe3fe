#pragma once
// Multi-channel histogram display: the channels before the last as coloured
// curves over the last one as a grey area, on a logarithmic height scale.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "histogram_plot.h"
#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/cview.h"

namespace qv1 {

class CQVHistogram : public VSTGUI::CView {
public:
    CQVHistogram(const VSTGUI::CRect& size, std::string title, std::string placeholder);
    ~CQVHistogram() override;

    // One vector of bins per channel; the values are stored clamped to 1 ... 9999.
    // Data equal to what is stored changes nothing and redraws nothing.
    void setHistogramData(const std::vector<std::vector<int>>& data);
    // Bin indexes of the two markers; both must be set for either to be drawn.
    void setLowMarker(std::size_t index);
    void setHighMarker(std::size_t index);

    void draw(VSTGUI::CDrawContext* context) override;

    static histogram_plot::height_table generateHeightScales(float height, bool logarithmic);
    // Synthetic data for development: four channels of 100 bins.
    static std::vector<std::vector<int>> generateTestData();
    static std::vector<std::vector<int>> generateTestDataWithZeros();

    const std::vector<std::vector<std::int32_t>>& getHistogramData() const { return histogramData; }
    const std::optional<std::size_t>& getLowMarker() const { return lowMarker; }
    const std::optional<std::size_t>& getHighMarker() const { return highMarker; }

    static constexpr VSTGUI::CColor backgroundColor{35, 35, 35, 255};
    static constexpr VSTGUI::CColor placeholderColor{150, 150, 150, 255};
    static constexpr VSTGUI::CColor areaColor{100, 100, 100, 255};
    static constexpr VSTGUI::CColor outlineColor{255, 255, 255, 255};
    static constexpr VSTGUI::CColor titleColor{100, 100, 100, 255};

private:
    void setMarker(std::optional<std::size_t>& marker, std::size_t index);

    std::vector<std::vector<std::int32_t>> histogramData;
    std::vector<VSTGUI::CColor> channelColors;
    std::optional<std::size_t> lowMarker;
    std::optional<std::size_t> highMarker;
    bool logarithmic = true;
    std::string title;
    std::string placeholder;
};

} // namespace qv1
