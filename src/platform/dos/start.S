# Entry of the .COM program: DOS loads it at offset 100h of one segment
# that holds code, data and stack (CS = DS = ES = SS = the PSP).
        .code16
        .section .text.start, "ax"
# The preprocessor's i386 (defined for this target) would hide the
# assembler's processor name.
#undef i386
        .globl  _start
_start:
        # The processor first, in code that any 8086 runs: everything after
        # it is 386 code (32-bit registers and operands), which an older PC
        # would run as garbage. An 8086, 8088, 80186 or V20 keeps bits 12-15
        # of FLAGS set, a 286 in real mode keeps them clear; a 386 lets a
        # program set them. The flags are put back as they were.
        .arch   i8086
        pushf
        pushf
        popw    %ax
        andw    $0x0FFF, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      old_processor
        pushf
        popw    %ax
        orw     $0xF000, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        testw   $0xF000, %ax
        jz      old_processor
        popf
        jmp     processor_known

# Older than a 386: say so on one line and leave with status 1 (quietly
# under DOS 1, which has no exit status).
old_processor:
        movb    $0x30, %ah
        int     $0x21
        cmpb    $2, %al
        jb      5f
        movw    $old_processor_text, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21
5:      int     $0x20
old_processor_text:
        .ascii  "\r\nRequires a 386 or later\r\n$"

        .arch   i386
processor_known:
        cld
        # The bytes the program owns: from the PSP to the top of its memory
        # block (PSP:02h), at most the whole 64 KiB segment.
        movzwl  2, %eax
        movw    %cs, %bx
        movzwl  %bx, %ebx
        subl    %ebx, %eax
        shll    $4, %eax
        cmpl    $0x10000, %eax
        jbe     1f
        movl    $0x10000, %eax
1:      cmpl    $__memory_needed, %eax
        jb      no_memory
        # gcc reaches locals through ESP, so its high half must be zero.
        subl    $4, %eax
        movl    %eax, %esp

        # Zero the bss (which holds the stack top kept for the handlers),
        # four bytes a step (the link aligns its ends to 4), then run the
        # constructors.
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        shrw    $2, %cx
        xorl    %eax, %eax
        rep stosl
        movw    %sp, huecoat_stack_top
        movw    $__init_array_start, %si
2:      cmpw    $__init_array_end, %si
        jae     3f
        movl    (%si), %eax
        pushw   %si
        calll   *%eax
        popw    %si
        addw    $4, %si
        jmp     2b
3:      calll   com_main
        int     $0x20

# Too little memory for the data and the stack: say so and leave (quietly
# under DOS 1, which cannot run the program anyway).
no_memory:
        movb    $0x30, %ah
        int     $0x21
        cmpb    $2, %al
        jb      4f
        movw    $no_memory_text, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C07, %ax
        int     $0x21
4:      int     $0x20
no_memory_text:
        .ascii  "\r\nOut of memory\r\n$"

        .section .bss.huecoat_stack_top, "aw", @nobits
        .globl  huecoat_stack_top
        .balign 2
huecoat_stack_top:
        .skip   2

        .section .note.GNU-stack, "", @progbits
