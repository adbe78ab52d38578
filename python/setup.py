"""Builds the module _seltrix with the project's CMake, in <checkout>/build/pip,
for the interpreter that runs pip: the libraries and the module only, without
Qt (SELTRIX_GUI=OFF). CMAKE_BUILD_PARALLEL_LEVEL limits the jobs."""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def version():
    """The build's version as seltrix.__version__ gives it (cmake/BuildVersion.cmake:
    the commit of a git checkout), spelt as a Python package's version."""
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        release = re.search(r"project\(Seltrix VERSION ([0-9.]+)", f.read()).group(1)
    with tempfile.TemporaryDirectory() as tmp:
        text = os.path.join(tmp, "version.txt")
        subprocess.check_call(["cmake", f"-DSOURCE_DIR={ROOT}", f"-DVERSION={release}", f"-DTEXT_OUT={text}", "-P",
                               os.path.join(ROOT, "cmake", "BuildVersion.cmake")])
        with open(text, encoding="utf-8") as f:
            return f.read().strip().replace("+dirty", ".dirty")


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.path.join(ROOT, "build", "pip")
        subprocess.check_call(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                               "-DSELTRIX_TESTS=OFF", "-DSELTRIX_BENCH=OFF", "-DSELTRIX_GUI=OFF", "-DSELTRIX_UNITY_LIBS=16",
                               f"-DPython3_EXECUTABLE={sys.executable}"])
        subprocess.check_call(["cmake", "--build", build, "--target", "seltrix-python"])
        built = glob.glob(os.path.join(build, "python", "seltrix", "_seltrix.*.so"))
        if len(built) != 1:
            raise RuntimeError(f"expected one module in {build}/python/seltrix, found {built}")
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    version=version(),
    packages=["seltrix", "seltrix.data"],
    package_data={"seltrix.data": ["*.png", "SOURCES.txt"]},
    ext_modules=[Extension("seltrix._seltrix", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
