"""Runs the views test program under a virtual display.

usage: views_test.py PROGRAM
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from virtual_session import VirtualSession  # noqa: E402

with VirtualSession() as session:
    result = subprocess.run([sys.argv[1]], env=session.env, timeout=120)
sys.exit(result.returncode)
