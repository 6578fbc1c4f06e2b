# Copyright: Lumaflash developers
# Licensed under the Apache License, Version 2.0 (see LICENSE)

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: info
short_description: The monitors connected to a machine, as facts
version_added: "1.0.0"
description:
  - Lists the monitors connected to the managed machine with
    C(lumaflash-update --list --json) and returns them as the fact C(lumaflash_monitors).
  - Reads only; nothing is written to any monitor.
options:
  emulated_state:
    description:
      - State files of emulated monitors to list instead of real ones, one monitor per
        file on one emulated bus (for tests and demos).
    type: list
    elements: path
  executable:
    description:
      - The lumaflash-update program to run.
    type: path
    default: lumaflash-update
notes:
  - Supports check mode.
author:
  - Lumaflash developers
'''

EXAMPLES = r'''
- name: Gather the connected monitors
  lumaflash.monitor.info:

- name: Show each monitor's firmware version
  ansible.builtin.debug:
    msg: "{{ item.model }} {{ item.serial }}: {{ item.version }}"
  loop: "{{ lumaflash_monitors }}"
'''

RETURN = r'''
ansible_facts:
  description: The facts this module sets.
  returned: always
  type: dict
  contains:
    lumaflash_monitors:
      description: One entry per connected monitor.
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
        version:
          description: The firmware version; empty when it cannot be read.
          type: str
          sample: 10002-10001-10003
        mode:
          description: C(normal), or C(update) while the monitor runs its loader.
          type: str
        path:
          description: The monitor's HID interface path.
          type: str
'''

import json  # noqa: E402 (the documentation comes first in a module)

from ansible.module_utils.basic import AnsibleModule  # noqa: E402


def main():
    module = AnsibleModule(
        argument_spec=dict(
            emulated_state=dict(type='list', elements='path'),
            executable=dict(type='path', default='lumaflash-update'),
        ),
        supports_check_mode=True,
    )
    args = [module.params['executable']]
    for state in module.params['emulated_state'] or []:
        args.append('--emulated=' + state)
    args += ['--list', '--json']
    rc, out, err = module.run_command(args)
    if rc != 0:
        module.fail_json(msg=err.strip() or 'lumaflash-update --list failed', rc=rc)
    try:
        listed = json.loads(out)
    except ValueError:
        module.fail_json(msg='lumaflash-update --list gave no JSON list', rc=rc, stdout=out)
    monitors = [{key: entry.get(key, '') for key in ('model', 'serial', 'version', 'mode', 'path')}
                for entry in listed]
    module.exit_json(changed=False, ansible_facts={'lumaflash_monitors': monitors})


if __name__ == '__main__':
    main()
