// The probes the hardware cannot run, answered from the machine's configuration.
#include "machine/probes.h"

#include "machine/core/core.h"

namespace machine {
namespace core {
Probes& probes() {
    static Probes answers;
    return answers;
}
} // namespace core

int probe_processor_class() {
    return core::probes().cpu;
}
int probe_coprocessor_class() {
    return core::probes().fpu;
}

} // namespace machine
