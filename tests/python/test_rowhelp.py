"""What a member's rows say of each parameter reaches help() and the
driver's --help alike."""

import os
import subprocess

import seltrix as sx

NORMS = ["L1", "L2", "Lmax", "Canberra", "squared L2", "chi-squared", "squared chord", "Czekanowski"]


def test_every_parameter_of_every_member_is_explained():
    missing = [f"{m.name}.{p.name}" for m in sx.members() for p in m.params if len(p.help) < 10]
    assert not missing


def test_help_of_vmf_names_the_distances_and_the_window():
    doc = sx.filters.VMF.__doc__
    flat = " ".join(doc.split())
    assert ", ".join(f"{k} {n}" for k, n in enumerate(NORMS)) in flat
    assert "(2r+1) x (2r+1)" in flat
    assert "1..100" in flat  # the passes the workbench offers
    # A parameter whose meaning differs by member says so in its own row.
    assert "threshold in percent" in sx.filters.TVMF.__doc__.lower()
    assert "threshold in percent" not in sx.filters.CWVMF.__doc__.lower()


def test_driver_help_shows_the_same_texts():
    out = subprocess.run([os.environ["SELTRIX_FILTER"], "--help"], capture_output=True, text=True, timeout=60,
                         check=True).stdout
    flat = " ".join(out.split())
    row = next(m for m in sx.members() if m.name == "TVMF")
    for p in row.params:
        assert " ".join(p.help.split()) in flat, p.name
