// Anisotropic diffusion against the literal loops: function 0 (an
// exponential per table entry) and 5 (a reciprocal), forward, on a ramp with
// impulses of 512 x 512 and of 2048 x 2048 pixels. A 512 x 512 pass is
// short, so the table filled per pass and the hand-off to the threads weigh
// more there than on the large image.
#include "noise/filterbench.h"

#include "noise/diffusion/diffusion_oracle.h"

using namespace sx;

int main(int argc, char** argv) {
    static const sxbench::Image small = sxbench::RampWithImpulses(512), large = sxbench::RampWithImpulses(2048);
    const double k = 30, beta2 = 1.1, lambda = 0.1;
    std::vector<sxbench::FilterCase> cases;
    for (const sxbench::Image* image : {&small, &large})
        for (int function : {0, 5}) {
            const std::string name = "Aniso f" + std::to_string(function) + " " + std::to_string(image->Cols());
            cases.push_back({name, image,
                             [=](sxbench::Image& a) { a = oracle::DiffusionPass(a, function, 0, k, beta2, lambda); },
                             [=](TImagingProcNoise& p) {
                                 p.AnisotropicDiffusion(1, false, 1, k, beta2, lambda, true, "", function, 0, false,
                                                        "non");
                             }});
        }
    return sxbench::RunFilterBenchmarks(argc, argv, cases);
}
