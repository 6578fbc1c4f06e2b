# Copyright: Lumaflash developers
# Licensed under the Apache License, Version 2.0 (see LICENSE)

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: update
short_description: Update the firmware of connected monitors with lumaflash-update
version_added: "1.0.0"
description:
  - Applies a firmware update file to a monitor connected to the managed machine, by
    running C(lumaflash-update --json --yes) there.
  - Safe to repeat. A monitor that already has the file's firmware is C(ok), not
    C(changed); C(changed) is reported only when a monitor was written.
  - In check mode the tool's read-only pre-flight (C(--check)) runs instead. It reads the
    monitor's identity, version and capacity and checks the file, writes nothing to the
    monitor and leaves no backup record. C(changed) then means the update would apply.
  - A refused file, a missing monitor, or several monitors with neither I(serial) nor
    I(all) fail the task with the tool's own message.
options:
  file:
    description:
      - The update file (C(.pnu)), a path on the managed machine.
      - Exactly one of I(file) and I(from_dir) is required.
    type: path
  from_dir:
    description:
      - A folder on the managed machine holding C(.pnu) files. For each monitor the one
        file that fits it (its model, a block for its version, not yet applied) is used.
      - No file fitting a monitor that already has the newest firmware is C(ok); no file
        fitting otherwise, or two fitting one monitor, fails the task.
    type: path
  serial:
    description:
      - The serial number of the monitor to update, when several are connected.
    type: str
  all:
    description:
      - Update every connected monitor the file is for, one after another. One failing
        does not stop the next; the task fails when any failed.
    type: bool
    default: false
  emulated_state:
    description:
      - State files of emulated monitors to use instead of real ones, one monitor per file
        on one emulated bus (for tests and demos). Nothing real is touched.
    type: list
    elements: path
  timeout:
    description:
      - Seconds the tool may run before the task fails. A real update takes minutes and
        may wait for the monitor to be power-cycled.
    type: int
    default: 3600
  executable:
    description:
      - The lumaflash-update program to run.
    type: path
    default: lumaflash-update
notes:
  - Supports check mode.
  - Only one update per user runs at a time on a machine; a second run fails with the
    tool's message.
author:
  - Lumaflash developers
'''

EXAMPLES = r'''
- name: Update the one connected monitor
  lumaflash.monitor.update:
    file: /var/lib/firmware/KT304A-10010.pnu

- name: Give every monitor the file that fits it from a folder
  lumaflash.monitor.update:
    from_dir: /var/lib/lumaflash/firmware
    all: true

- name: Update one of two monitors on a desk
  lumaflash.monitor.update:
    file: /var/lib/firmware/KT304A-10010.pnu
    serial: "20260002"

- name: Try the rollout on an emulated monitor
  lumaflash.monitor.update:
    file: /usr/share/lumaflash/sample.pnu
    emulated_state: /tmp/demo/monitor.state
'''

RETURN = r'''
monitors:
  description: One entry per monitor the task looked at.
  returned: always
  type: list
  elements: dict
  contains:
    model:
      description: The monitor's model.
      type: str
      sample: KT304A
    serial:
      description: The monitor's serial number.
      type: str
      sample: "20260001"
    version_before:
      description: The firmware version before the task.
      type: str
      sample: 10002-10001-10003
    version_after:
      description: The version after the update (in check mode, the version it would
        give); empty when nothing was or would be written.
      type: str
      sample: 10010-10001-10010
    result:
      description: The result code, 0x00000000 for success.
      type: str
      sample: "0x00000000"
    message:
      description: The tool's message for a result other than success.
      type: str
    already_applied:
      description: True when the monitor already had this firmware.
      type: bool
    file:
      description: The update file used (with I(from_dir), the one picked).
      type: str
exit_status:
  description: The exit status of lumaflash-update (0 updated or would update, 6 already
    applied, 1 refused or failed, 3 no monitor, 7 several monitors and none chosen). Not
    named C(rc), which Ansible reads as a failure whenever it is not 0.
  returned: always
  type: int
'''

import json  # noqa: E402 (the documentation comes first in a module)
import subprocess  # noqa: E402

from ansible.module_utils.basic import AnsibleModule  # noqa: E402

EXIT_ALREADY_APPLIED = 6


def tool_arguments(params, check_mode):
    args = [params['executable']]
    for state in params['emulated_state'] or []:
        args.append('--emulated=' + state)
    if check_mode:
        args.append('--check')
    if params['serial']:
        args += ['--serial', params['serial']]
    if params['all']:
        args.append('--all')
    args += ['--json', '--yes']
    if params['from_dir']:
        args += ['--from', params['from_dir']]
    else:
        args += ['--', params['file']]
    return args


def monitor_entries(summary):
    entries = summary if isinstance(summary, list) else [summary]
    monitors = []
    for entry in entries:
        monitor = entry.get('monitor') or {}
        if not monitor.get('serial') and not monitor.get('model'):
            continue
        monitors.append({
            'model': monitor.get('model', ''),
            'serial': monitor.get('serial', ''),
            'version_before': entry.get('version_before', ''),
            'version_after': entry.get('version_after', ''),
            'result': entry.get('result', ''),
            'message': entry.get('message', ''),
            'already_applied': bool(entry.get('already_applied', False)),
            'file': entry.get('file', ''),
        })
    return monitors


def failure_message(summary, stderr):
    entries = summary if isinstance(summary, list) else [summary]
    messages = [e.get('message') for e in entries if isinstance(e, dict) and e.get('message')]
    messages = [m for m in messages if m]
    if messages:
        return '; '.join(messages)
    return stderr.strip() or 'lumaflash-update failed'


def run_tool(module, args):
    try:
        done = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=module.params['timeout'],
                              check=False)
    except OSError as error:
        module.fail_json(msg='%s cannot be run: %s' % (args[0], error), monitors=[])
    except subprocess.TimeoutExpired:
        module.fail_json(msg='%s did not finish within %d s' % (args[0], module.params['timeout']),
                         monitors=[])
    return (done.returncode, done.stdout.decode('utf-8', 'replace'),
            done.stderr.decode('utf-8', 'replace'))


def main():
    module = AnsibleModule(
        argument_spec=dict(
            file=dict(type='path'),
            from_dir=dict(type='path'),
            serial=dict(type='str'),
            all=dict(type='bool', default=False),
            emulated_state=dict(type='list', elements='path'),
            timeout=dict(type='int', default=3600),
            executable=dict(type='path', default='lumaflash-update'),
        ),
        required_one_of=[('file', 'from_dir')],
        mutually_exclusive=[('file', 'from_dir'), ('serial', 'all')],
        supports_check_mode=True,
    )
    args = tool_arguments(module.params, module.check_mode)
    rc, out, err = run_tool(module, args)
    try:
        summary = json.loads(out)
    except ValueError:
        summary = {}
    monitors = monitor_entries(summary)
    if rc not in (0, EXIT_ALREADY_APPLIED):
        module.fail_json(msg=failure_message(summary, err), exit_status=rc,
                         monitors=monitors, stderr=err)
    changed = rc == 0 and any(m['result'] == '0x00000000' and not m['already_applied']
                              for m in monitors)
    module.exit_json(changed=changed, exit_status=rc, monitors=monitors, stderr=err)


if __name__ == '__main__':
    main()
