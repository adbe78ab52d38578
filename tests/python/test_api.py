"""What a Python user relies on: functions and signatures from the member
rows, numpy conventions for arrays, paths in place of arrays, progress."""

import inspect
import pickle
import re
import tracemalloc

import numpy as np
import pytest

import seltrix as sx
from conftest import few_levels


def snake(name):
    return re.sub(r"(?<=[a-z0-9])(?=[A-Z])|(?<=[A-Z])(?=[A-Z][a-z])", "_", name).lower()


def test_every_member_has_a_function_with_the_rows_signature():
    members = sx.members()
    assert len(members) > 100
    for m in members:
        function = getattr(sx.filters, m.name)
        params = list(inspect.signature(function).parameters.values())
        assert params[0].name == "image"
        assert [p.name for p in params[-2:]] == ["threads", "progress"]
        assert all(p.kind is p.KEYWORD_ONLY for p in params[-2:])
        rows = params[1:-2]
        assert [p.name.rstrip("_") for p in rows] == [snake(q.name) for q in m.params], m.name
        assert [None if p.default is p.empty else p.default for p in rows] == [q.default for q in m.params]
        assert function.__doc__.splitlines()[0] == m.summary
        if m.rect:
            assert [p.name for p in rows[:4]] == ["x1", "y1", "x2", "y2"]
            assert all(p.default is p.empty for p in rows[:4])


def test_signature_reads_as_a_python_user_expects():
    assert str(inspect.signature(sx.filters.VMF)) == \
        "(image, passes=1, norm=1, mask_size=1, *, threads=None, progress=None)"
    assert str(inspect.signature(sx.filters.VMFRect)).startswith("(image, x1, y1, x2, y2, passes=1,")
    # A row's name that is a Python keyword takes a trailing underscore.
    assert "lambda_" in inspect.signature(sx.filters.AnisoDPA1st).parameters


def test_positions_keywords_and_filter_by_name_agree(small):
    by_keyword = sx.filters.CLMMF(small, passes=2, alpha=0.5, beta=3.0, norm=0, mask_size=1, alpha_mult=0)
    row = sx.members()[[m.name for m in sx.members()].index("CLMMF")]
    positional = [dict(passes=2, alpha=0.5, beta=3.0, norm=0, mask_size=1, alpha_mult=0)[p.keyword]
                  for p in row.params]
    assert np.array_equal(sx.filters.CLMMF(small, *positional), by_keyword)
    assert np.array_equal(sx.filter(small, "CLMMF", *positional), by_keyword)
    assert np.array_equal(sx.filter(small, "CLMMF", passes=2, alpha=0.5, beta=3.0, norm=0, alpha_mult=0), by_keyword)


def test_functions_and_rows_pickle_for_worker_processes():
    assert pickle.loads(pickle.dumps(sx.filters.DPA1st4Steps)) is sx.filters.DPA1st4Steps
    assert pickle.loads(pickle.dumps(sx.members())) == sx.members()
    assert pickle.loads(pickle.dumps(sx.noise_models())) == sx.noise_models()


def test_noise_models_are_the_drivers():
    models = {m.name: m for m in sx.noise_models()}
    assert list(models) == ["uniform", "gaussian", "impulsive", "impulsive2", "correlated"]
    assert models["impulsive"].values == ("psalt", "ppepper")
    assert not models["impulsive2"].takes_channel and models["impulsive2"].channels == ()
    assert models["uniform"].channels[-1] == "color2" and "color2" not in models["gaussian"].channels


def test_version_is_the_builds_as_the_driver_prints_it(driver):
    # The module's own, so that a store can tell builds apart by it.
    from seltrix import _seltrix
    printed = driver("--version")
    assert printed.returncode == 0, printed.stderr
    assert printed.stdout == f"seltrix-filter {sx.__version__}\n"
    assert _seltrix.__version__ == sx.__version__
    assert re.fullmatch(r"\d+\.\d+(\+g[0-9a-f]{7,}(\+dirty)?)?", sx.__version__), sx.__version__


def test_star_import_leaves_the_builtin_filter_alone():
    names = {}
    exec("from seltrix import *", names)
    assert "filter" not in names and names["filters"] is sx.filters
    assert set(sx.__all__) <= set(names)
    assert callable(sx.filter)


def test_measure_gives_the_statistics_windows_seven_measures():
    # A 12 x 12 gray reference and one interior pixel's red 10 levels off:
    # 100 interior pixels, 300 channels.
    ref = np.full((12, 12, 3), 100, np.uint8)
    img = ref.copy()
    img[5, 6, 0] = 110
    m = sx.measure(ref, img)
    assert list(m) == ["NMSE", "MSE", "RMSE", "MAE", "SNR", "PSNR", "NCD"]
    want = {"NMSE": 0.333333, "MSE": 0.333333, "RMSE": 0.577350, "MAE": 0.0333333, "SNR": 44.7712,
            "PSNR": 52.9020, "NCD": 0.639961}
    assert m == pytest.approx(want, rel=1e-5)
    # The outermost ring is left out.
    img[0, 0] = 0
    assert sx.measure(ref, img) == m


@pytest.mark.parametrize("view", [
    lambda a: a[:, ::-1],                 # negative column stride
    lambda a: np.asfortranarray(a),       # channels far apart
    lambda a: np.ascontiguousarray(a[:, :, ::-1])[:, :, ::-1],  # channels reversed in memory
    lambda a: np.pad(a, ((0, 0), (0, 3), (0, 0)))[:, :-3],      # rows with a gap
])
def test_strided_input_gives_the_result_of_its_copy(small, view):
    a = view(small)
    assert np.array_equal(sx.filters.VMF(a), sx.filters.VMF(np.ascontiguousarray(a)))


# The whole-image vector medians read the rows of an array of RGB triples
# where they lie and write the result straight into the new array; any other
# layout goes through the bitmap. Both give the same bytes, with the passes
# split by progress reports or whole, on one or several threads.
WHERE_THEY_LIE = [("VMF3x3", {"norm": n}) for n in range(4)] + [
    ("VMF", {"mask_size": 2}), ("VMF_ND", {}), ("FMVMFTest", {})]


@pytest.mark.parametrize("name,params", WHERE_THEY_LIE)
def test_rows_read_where_they_lie_give_the_bytes_of_a_copy(name, params):
    img = few_levels(300, 77, 3)  # rows enough for several bands
    before = img.copy()
    run = getattr(sx.filters, name)
    views = (img, img[::-1], np.pad(img, ((0, 0), (0, 3), (0, 0)))[:, :-3])  # rows up, down, with gaps
    for passes in (0, 1, 3):
        for threads in (1, 3):
            for progress in (None, lambda fraction: None):
                kw = dict(params, passes=passes, threads=threads, progress=progress)
                for view in views:
                    got = run(view, **kw)
                    assert np.array_equal(got, run(np.asfortranarray(view), **kw)), (kw, view.strides)
                    assert not np.shares_memory(got, view)
    assert np.array_equal(img, before)


def test_input_left_as_it_was_and_output_new(small):
    img = small.copy()
    img.flags.writeable = False  # read-only input is fine
    out = sx.filters.VMF(img, mask_size=2)
    assert np.array_equal(img, small)
    assert out.flags.c_contiguous and out.flags.writeable and out.dtype == np.uint8 and out.shape == small.shape
    assert not np.shares_memory(out, img)
    noisy = sx.add_noise(img, "uniform", 0.5, seed=1)
    assert np.array_equal(img, small) and not np.shares_memory(noisy, img)


def test_gray_arrays_and_paths_are_images(small, tmp_path):
    gray = small[:, :, 0]
    rgb = np.repeat(gray[:, :, None], 3, axis=2)
    assert np.array_equal(sx.filters.VMF(gray), sx.filters.VMF(rgb))
    path = tmp_path / "in.png"
    sx.imwrite(path, small)
    assert np.array_equal(sx.filters.VMF(path), sx.filters.VMF(small))
    assert np.array_equal(sx.filters.VMF(str(path)), sx.filters.VMF(small))
    assert sx.measure(path, small) == sx.measure(small, small)


def test_input_is_read_without_a_copy():
    img = np.zeros((512, 512, 3), np.uint8)
    views = (img, img[:, ::-1], np.asfortranarray(img))
    tracemalloc.start()
    try:
        for view in views:
            sx.add_noise(view, "uniform", 0.1, seed=1)
        _, peak = tracemalloc.get_traced_memory()
    finally:
        tracemalloc.stop()
    # numpy's allocations are traced: no copy of the image was made there,
    # for any strides (the results live in the filters' work blocks).
    assert peak < img.nbytes / 4


def test_results_of_a_session_take_turns_in_two_blocks():
    # out = f(img) again and again: each result's memory was the one before
    # last's, its pages written already, never a working copy that a pass
    # left untouched (a fault a page on the result's first write).
    img = np.random.default_rng(1).integers(0, 256, (600, 700, 3), dtype=np.uint8)
    for threads in (1, 3):
        at = []
        for _ in range(6):
            out = sx.filters.VMF3x3(img, threads=threads)
            at.append(out.ctypes.data)
        assert all(at[k] == at[k - 2] for k in range(3, 6)), (threads, at)


def test_progress_hears_rising_fractions_up_to_one(small):
    heard = []
    sx.filters.VMF(np.tile(small, (20, 20, 1)), passes=2, progress=heard.append)
    assert heard[-1] == 1.0
    assert heard == sorted(set(heard)) and len(heard) > 10
    assert all(0 <= f <= 1 for f in heard)


def test_progress_that_raises_stops_the_run_with_its_exception(small):
    class Enough(Exception):
        pass

    heard = []

    def progress(fraction):
        heard.append(fraction)
        if fraction > 0.2:
            raise Enough

    with pytest.raises(Enough):
        sx.filters.VMF(np.tile(small, (20, 20, 1)), passes=2, progress=progress)
    assert 0.2 < heard[-1] < 1
    # The module is left ready for the next run.
    assert sx.filters.VMF(small).shape == small.shape


def test_members_carry_their_family_from_the_rows():
    families = {m.name: m.family for m in sx.members()}
    assert set(families.values()) == {"vector", "fuzzy", "paths", "walks", "diffusion", "fuzzy-dpa"}
    assert [families[n] for n in ("VMF", "FuzzyVectorMedian", "DPA1st2Steps", "EscapingPath", "AnisoDPA1st",
                                  "FuzzyTest2NoStat")] == ["vector", "fuzzy", "paths", "walks", "diffusion",
                                                           "fuzzy-dpa"]


def test_each_summary_says_what_its_own_member_does():
    members = sx.members()
    summaries = [m.summary for m in members]
    assert len(set(summaries)) == len(summaries), [s for s in summaries if summaries.count(s) > 1][:3]
    # A variant's summary names the member it differs from: that member exists.
    names = {m.name for m in members}
    looks_like_a_name = re.compile(r"\b[A-Z][A-Za-z0-9_]*(?:Steps?|VMF|Stat|Data|Adaptive|Particle|Walk|Path|"
                                   r"Test\d?|Median|Channels|Rect|R[12])\b")
    named = {(m.name, w) for m in members for w in looks_like_a_name.findall(m.summary)}
    assert {(m, w) for m, w in named if w not in names} == set()
    assert len(named) > 50
