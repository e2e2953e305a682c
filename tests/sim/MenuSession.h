#pragma once
// A device started like the stock firmware, with the menu opened and driven by button
// presses; the screen is read back as text.
#include <memory>
#include <vector>

#include "ScreenReader.h"
#include "SimTestSupport.h"
#include "StockRun.h"

namespace quillmark::sim {
inline void PrintTo(const ScreenReader::Text& text, std::ostream* out) {
    *out << "(" << text.x << ", " << text.y << ") \"" << text.text << "\"";
}
}  // namespace quillmark::sim

namespace quillmark::sim::test {

class MenuSession {
public:
    // The stock firmware started (the probe sees `jedec_id`), nothing opened yet.
    explicit MenuSession(const DeviceSetup& setup = {}, std::array<std::uint8_t, 3> jedec_id = {0xC2, 0x25, 0x34});

    Device& Model() { return *FDevice; }
    StockRun& Stock() { return FStock; }

    // Passes the trigger site with the combination, then with no button: the menu opens
    // and the run pauses at its first poll. Fails the test unless it does.
    void Open();
    // Presses and releases `buttons`, then pauses at the next poll; false when the run
    // returned to the stock firmware instead (the menu was left).
    bool Click(std::uint16_t buttons);
    // Holds `buttons` for `polls` polls, then pauses.
    bool Hold(std::uint16_t buttons, unsigned polls);

    std::vector<ScreenReader::Text> Lines();
    std::string Read(unsigned x, unsigned y, unsigned count);
    IndexedFrame Frame() { return Screen(*FDevice).Indexed(); }

private:
    bool ContinueToPause();
    const ScreenReader& Reader();

    std::unique_ptr<Device> FDevice;
    StockRun FStock;
};

}  // namespace quillmark::sim::test
