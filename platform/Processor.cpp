#include "platform/Processor.h"

namespace brikkado {

namespace {
TProcessorFeatures Detect() {
    TProcessorFeatures f;
#if BRIKKADO_X86
    __builtin_cpu_init();
    f.Ssse3 = __builtin_cpu_supports("ssse3");
    f.Avx = __builtin_cpu_supports("avx");
    f.FusedMultiplyAdd = __builtin_cpu_supports("fma");
    f.Avx512F = __builtin_cpu_supports("avx512f");
#endif
    return f;
}
} // namespace

const TProcessorFeatures& ProcessorFeatures() {
    static const TProcessorFeatures features = Detect();
    return features;
}

} // namespace brikkado
