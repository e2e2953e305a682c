#include "Octospi.h"

namespace quillmark::sim {

std::uint32_t Octospi::Read(std::uint32_t offset) {
    if (offset + Base != OCTOSPI_DCR1) ThrowUnmodelledRegister("OCTOSPI1", Base + offset, false);
    return FDcr1;
}

void Octospi::Write(std::uint32_t offset, std::uint32_t value) {
    if (offset + Base != OCTOSPI_DCR1) ThrowUnmodelledRegister("OCTOSPI1", Base + offset, true);
    FDcr1 = value;
}

}  // namespace quillmark::sim
