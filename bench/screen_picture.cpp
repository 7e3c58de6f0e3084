// One picture of the instrument's display as the screen window makes it: the buffer mapped to the
// framed cells, drawn at normal and double size, and encoded as a Windows bitmap in memory.
#include "screen/ScreenPicture.h"

#include <QBuffer>
#include <benchmark/benchmark.h>

namespace {

std::array<uint8_t, kScreenBufferSize> sampleBuffer() {
    std::array<uint8_t, kScreenBufferSize> buffer{};
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = uint8_t(i * 37u + 11u);
    return buffer;
}

void BM_ScreenPixelsFromBuffer(benchmark::State& state) {
    const auto buffer = sampleBuffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(ScreenPixels::fromBuffer(buffer));
}
BENCHMARK(BM_ScreenPixelsFromBuffer);

// range(0): 1 normal, 2 double size.
void BM_ScreenPictureToBmp(benchmark::State& state) {
    const ScreenPixels pixels = ScreenPixels::fromBuffer(sampleBuffer());
    for (auto _ : state) {
        const QImage image = ScreenPicture(pixels, state.range(0) == 2, 0xFFFF, 0);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        image.save(&out, "BMP");
        benchmark::DoNotOptimize(out.data().size());
    }
}
BENCHMARK(BM_ScreenPictureToBmp)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
