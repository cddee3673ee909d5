// Answers to the processor and coprocessor probes, which cannot run on this hardware:
// processor class 0..8 and coprocessor class 0..3 as the requirements report names them.
#pragma once

namespace machine {

int probe_processor_class();
int probe_coprocessor_class();

} // namespace machine
