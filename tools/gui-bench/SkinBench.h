// Figures of the embedded skin, printed by gui_bench.
#pragma once

// Time to make the skin ready once (as each library load does: the module built, every
// picture decoded, each alpha applied), best and median of runs, per picture and in all; and
// the memory the skin then holds.
void ReportSkinFigures(int runs);
