"""The package's build backend for pip: Debian's setuptools, which builds the
module with the project's CMake (setup.py). pip's build isolation hides
Debian's packages and would download setuptools instead, which a machine
with only Debian's archive cannot do: there the build stops at once and says
which command to use."""

try:
    from setuptools import build_meta as _setuptools
except ImportError:  # under pip's build isolation
    _setuptools = None

USE = """seltrix: pip's build isolation hides Debian's setuptools and would download it instead;
this project builds with Debian's packages and downloads nothing. In a venv that sees them:

    /usr/bin/python3 -m venv --system-site-packages .venv
    .venv/bin/pip install --no-build-isolation ./python

(scripts/install-deps.sh --python installs what the build needs.)"""


def _backend():
    if _setuptools is None:
        raise SystemExit(USE)
    return _setuptools


def get_requires_for_build_wheel(config_settings=None):
    return _backend().get_requires_for_build_wheel(config_settings)


def get_requires_for_build_sdist(config_settings=None):
    return _backend().get_requires_for_build_sdist(config_settings)


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    return _backend().prepare_metadata_for_build_wheel(metadata_directory, config_settings)


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    return _backend().build_wheel(wheel_directory, config_settings, metadata_directory)


def build_sdist(sdist_directory, config_settings=None):
    return _backend().build_sdist(sdist_directory, config_settings)
