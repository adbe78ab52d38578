"""The sample photographs: each one listed with its source and licence, as
large as its listing says and no larger than 512 x 512, and nothing shipped
that is not listed."""

import os

import numpy as np
import pytest

import seltrix as sx


def test_every_photograph_is_listed_loads_and_has_its_listed_size():
    names = sx.data.names()
    assert 4 <= len(names) <= 6
    folder = os.path.dirname(sx.data.path(names[0]))
    shipped = {f for f in os.listdir(folder) if f.endswith(".png")}
    assert shipped == {sx.data.about(n).file for n in names}
    images = []
    for name in names:
        p = sx.data.about(name)
        img = getattr(sx.data, name)()
        assert img.dtype == np.uint8 and img.shape == (p.height, p.width, 3), name
        assert p.width <= 512 and p.height <= 512, name
        assert np.array_equal(sx.data.load(name), img)
        assert getattr(sx.data, name).__doc__.count(p.licence.split(".")[0]) == 1, name
        assert "public domain" in p.licence or "CC0" in p.licence, name
        assert all(p[:-1]), name
        images.append(img)
    # Colour photographs, not gray ones, and no two alike.
    assert all((img[..., 0] != img[..., 2]).mean() > 0.2 for img in images)
    assert len({img.tobytes() for img in images}) == len(images)


def test_each_call_gives_a_new_array():
    a = sx.data.cat()
    a[:] = 0
    assert sx.data.cat().any()


@pytest.mark.parametrize("name", ["Astronaut", "lena", "", None, "names"])
def test_an_unknown_name_lists_the_photographs(name):
    for call in (sx.data.load, sx.data.path, sx.data.about):
        with pytest.raises(ValueError, match="the photographs: astronaut, cat"):
            call(name)
